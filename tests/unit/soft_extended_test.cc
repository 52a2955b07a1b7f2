/*
 * Checks an 80-bit floating-point type written in software against the bits and exception flags of
 * the x87 unit. Operands and expected results are tables of raw encodings, turned into numbers by
 * Of and back into text by BitsOf and Hex, so that signed zeros, denormals and NaN payloads count
 * as well as values. The flags are state shared by all operations and stay set until cleared, so a
 * test that reads them clears them first. On x86 builds the same operands also go through the real
 * unit, which checks the tables themselves; elsewhere the tables stand alone.
 */
#include "core/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include "tests/support/extended_sampling.h"
#endif

namespace {

// An 80-bit encoding, written as the unit stores it: sign and biased
// exponent, then the significand with its integer bit.
struct Bits {
  // Bit 15 is the sign, the low 15 bits the exponent with a bias of 0x3FFF. So 0xC000 with the
  // significand 0xC000000000000000 is -(1.5 times 2^1), that is -3.
  uint16_t sign_exponent;
  // Bit 63 is the integer bit, stored and not implied as in a double. For a value from 1 up to 2
  // the lowest bit is therefore worth 2^-63, the ulp that the case names speak of.
  uint64_t significand;
};

// Takes the encoding as it stands, without a conversion or rounding on the way, so a case can
// start from a signalling NaN or a denormal that no double could supply.
SoftExtended Of(Bits b) {
  return SoftExtended::FromBits(b.sign_exponent, b.significand);
}

// Results are compared as this text, so that a failed expectation prints both encodings readably.
// The longest text is 4 + 1 + 16 characters and the terminating NUL, well within the buffer.
std::string Hex(Bits b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, b.sign_exponent,
                b.significand);
  return text;
}

// The inverse of Of: what it returns can be compared bit by bit, where comparing the numbers would
// take -0 for +0 and find a NaN unequal to itself.
Bits BitsOf(SoftExtended x) { return {x.sign_exponent(), x.significand()}; }

// Expected flags are compared with the whole flag word, so kNone asserts that nothing at all was
// raised. Rounded results such as 1 / 3 expect it too: inexactness is not among the flags reported
// here.
constexpr unsigned kNone = 0;
constexpr unsigned kInvalid = kSoftInvalid;
constexpr unsigned kDivide = kSoftDivideByZero;
constexpr unsigned kOverflow = kSoftOverflow;

// Values used throughout.
constexpr Bits kOne{0x3FFF, 0x8000000000000000};
// One step up in the exponent doubles the value: 0x4000 is 0x3FFF + 1, with the same significand
// as 1.
constexpr Bits kTwo{0x4000, 0x8000000000000000};
constexpr Bits kHalf{0x3FFE, 0x8000000000000000};
constexpr Bits kThree{0x4000, 0xC000000000000000};
constexpr Bits kZero{0x0000, 0};
// Equal to kZero as a number but not as an encoding; the cases for signed zeros depend on the two
// being told apart.
constexpr Bits kMinusZero{0x8000, 0};
// An infinity has the greatest exponent and the integer bit alone. Any further significand bit
// would make it a NaN.
constexpr Bits kInf{0x7FFF, 0x8000000000000000};
constexpr Bits kMinusInf{0xFFFF, 0x8000000000000000};
// The quiet NaN, with its sign set, that an invalid operation gives when neither operand is a NaN,
// as in inf - inf or 0 / 0.
constexpr Bits kIndefinite{0xFFFF, 0xC000000000000000};
// Exponent field 0 has the same scale as field 1, only without the integer bit. The value is thus
// 2^(1 - 16383 - 63) = 2^-16445.
constexpr Bits kLeastDenormal{0x0000, 1};
// 2^-16382, one lowest bit above the greatest denormal: 0x7FFFFFFFFFFFFFFF + 1 carries into the
// integer bit, and the exponent field goes from 0 to 1 without a change of scale.
constexpr Bits kLeastNormal{0x0001, 0x8000000000000000};
// All significand bits are set, so rounding up carries out of them and out of the exponent range.
// Half an ulp, 2^16319, is a tie with an odd last bit and overflows; a quarter of an ulp is
// rounded away.
constexpr Bits kGreatest{0x7FFE, 0xFFFFFFFFFFFFFFFF};

// An enumeration separate from the sampling helper's, because that helper is included on x86 only
// while the table is compiled everywhere.
enum class Op { kAdd, kSubtract, kMultiply, kDivide };

// One operation with its exact outcome, under rounding to nearest with ties to even. For example 1
// + 2^-64 lies midway between 1 and 1 + 2^-63 and goes to 1, whose last bit is 0; from 1 + 2^-63
// the same addend leads up to 1 + 2^-62.
struct ArithmeticCase {
  const char* what;
  Op op;
  // The operation is a op b, in this order, which matters for subtraction, division and the sign
  // of a zero. The operands may lie far apart: in 1 - 2^-200 the second is wholly below the grid,
  // yet must not disturb the rounding to 1.
  Bits a, b, expected;
  // The complete set of flags after the operation. An infinity does not by itself mean overflow:
  // inf / 0 expects none, -1 / 0 the division flag, and only a finite result grown too large
  // expects kOverflow.
  unsigned flags;
};

// The expected encodings are the x87 unit's; on x86-64 the test checks
// them against the unit as well.
const ArithmeticCase kArithmeticCases[] = {
    // Halfway points of the 64-bit grid and their neighbours.
    {"1 + half an ulp: tie, stays even",
     Op::kAdd,
     kOne,
     {0x3FBF, 0x8000000000000000},
     kOne,
     kNone},
    {"odd + half an ulp: tie, up to even",
     Op::kAdd,
     {0x3FFF, 0x8000000000000001},
     {0x3FBF, 0x8000000000000000},
     {0x3FFF, 0x8000000000000002},
     kNone},
    {"1 + just over half an ulp: up",
     Op::kAdd,
     kOne,
     {0x3FBF, 0x8000000000000001},
     {0x3FFF, 0x8000000000000001},
     kNone},
    {"1 - half the ulp below: tie, stays even",
     Op::kSubtract,
     kOne,
     {0x3FBE, 0x8000000000000000},
     kOne,
     kNone},
    {"1 - just over half the ulp below: down",
     Op::kSubtract,
     kOne,
     {0x3FBE, 0x8000000000000001},
     {0x3FFE, 0xFFFFFFFFFFFFFFFF},
     kNone},
    {"1 - far below the grid: only the sticky bit",
     Op::kSubtract,
     kOne,
     {0x3F37, 0x8000000000000000},
     kOne,
     kNone},
    {"carry out of the significand",
     Op::kAdd,
     {0x3FFF, 0xFFFFFFFFFFFFFFFF},
     {0x3FC0, 0x8000000000000000},
     kTwo,
     kNone},
    {"cancellation to the last bit",
     Op::kSubtract,
     {0x3FFF, 0x8000000000000001},
     kOne,
     {0x3FC0, 0x8000000000000000},
     kNone},
    {"1.5 (1 + 2^-63): tie, up to even",
     Op::kMultiply,
     {0x3FFF, 0xC000000000000000},
     {0x3FFF, 0x8000000000000001},
     {0x3FFF, 0xC000000000000002},
     kNone},
    {"1.5 (1 + 3 2^-63): tie, down to even",
     Op::kMultiply,
     {0x3FFF, 0xC000000000000000},
     {0x3FFF, 0x8000000000000003},
     {0x3FFF, 0xC000000000000004},
     kNone},
    {"1 / 3", Op::kDivide, kOne, kThree, {0x3FFD, 0xAAAAAAAAAAAAAAAB}, kNone},
    {"1 / (1 + 2^-63): just above a grid point",
     Op::kDivide,
     kOne,
     {0x3FFF, 0x8000000000000001},
     {0x3FFE, 0xFFFFFFFFFFFFFFFE},
     kNone},
    {"(2 - 2^-63) / (2 - 2^-62)",
     Op::kDivide,
     {0x3FFF, 0xFFFFFFFFFFFFFFFF},
     {0x3FFF, 0xFFFFFFFFFFFFFFFE},
     {0x3FFF, 0x8000000000000001},
     kNone},

    // Signed zeros.
    {"x - x is +0", Op::kSubtract, kThree, kThree, kZero, kNone},
    {"-x + x is +0",
     Op::kAdd,
     {0xC000, 0xC000000000000000},
     kThree,
     kZero,
     kNone},
    {"-0 + -0", Op::kAdd, kMinusZero, kMinusZero, kMinusZero, kNone},
    {"-0 - +0", Op::kSubtract, kMinusZero, kZero, kMinusZero, kNone},
    {"+0 - +0", Op::kSubtract, kZero, kZero, kZero, kNone},
    {"0 + x is x", Op::kAdd, kZero, kLeastDenormal, kLeastDenormal, kNone},
    {"-0 times +x", Op::kMultiply, kMinusZero, kThree, kMinusZero, kNone},
    {"0 / -x",
     Op::kDivide,
     kZero,
     {0xC000, 0xC000000000000000},
     kMinusZero,
     kNone},

    // Denormals, the boundary of the normal range, underflow to zero.
    {"denormal + denormal",
     Op::kAdd,
     kLeastDenormal,
     kLeastDenormal,
     {0x0000, 2},
     kNone},
    {"denormals summing to the least normal",
     Op::kAdd,
     {0x0000, 0x7FFFFFFFFFFFFFFF},
     kLeastDenormal,
     kLeastNormal,
     kNone},
    {"normals differing by a denormal",
     Op::kSubtract,
     {0x0001, 0x8000000000000001},
     kLeastNormal,
     kLeastDenormal,
     kNone},
    {"least normal / 2: exact denormal",
     Op::kMultiply,
     kLeastNormal,
     kHalf,
     {0x0000, 0x4000000000000000},
     kNone},
    {"halving an odd normal: denormal tie, stays even",
     Op::kMultiply,
     {0x0001, 0x8000000000000001},
     kHalf,
     {0x0000, 0x4000000000000000},
     kNone},
    {"halving an odd normal: denormal tie, up to even",
     Op::kDivide,
     {0x0001, 0x8000000000000003},
     kTwo,
     {0x0000, 0x4000000000000002},
     kNone},
    {"rounding up into the least normal",
     Op::kMultiply,
     {0x3FFE, 0xFFFFFFFFFFFFFFFF},
     kLeastNormal,
     kLeastNormal,
     kNone},
    {"least denormal / 2: tie, to zero", Op::kDivide, kLeastDenormal, kTwo,
     kZero, kNone},
    {"least denormal 0.75: up to itself",
     Op::kMultiply,
     kLeastDenormal,
     {0x3FFE, 0xC000000000000000},
     kLeastDenormal,
     kNone},
    {"-(least denormal) squared by a denormal: -0",
     Op::kMultiply,
     {0x8000, 1},
     kLeastDenormal,
     kMinusZero,
     kNone},
    {"denormal operands normalized",
     Op::kDivide,
     {0x0000, 3},
     kLeastDenormal,
     kThree,
     kNone},

    // The overflow threshold and the exponent extremes.
    {"greatest + half an ulp: tie, up to overflow",
     Op::kAdd,
     kGreatest,
     {0x7FBE, 0x8000000000000000},
     kInf,
     kOverflow},
    {"greatest + a quarter ulp: stays",
     Op::kAdd,
     kGreatest,
     {0x7FBD, 0x8000000000000000},
     kGreatest,
     kNone},
    {"2^16383 2: overflow",
     Op::kMultiply,
     {0x7FFE, 0x8000000000000000},
     kTwo,
     kInf,
     kOverflow},
    {"-2^16383 / 0.5: overflow",
     Op::kDivide,
     {0xFFFE, 0x8000000000000000},
     kHalf,
     kMinusInf,
     kOverflow},
    {"greatest / least denormal: overflow", Op::kDivide, kGreatest,
     kLeastDenormal, kInf, kOverflow},
    {"greatest least denormal: just below 2^-61",
     Op::kMultiply,
     kGreatest,
     kLeastDenormal,
     {0x3FC1, 0xFFFFFFFFFFFFFFFF},
     kNone},

    // Infinities, invalid operations and division by zero.
    {"inf - inf", Op::kSubtract, kInf, kInf, kIndefinite, kInvalid},
    {"inf + -inf", Op::kAdd, kInf, kMinusInf, kIndefinite, kInvalid},
    {"inf + inf", Op::kAdd, kInf, kInf, kInf, kNone},
    {"x - inf", Op::kSubtract, kOne, kInf, kMinusInf, kNone},
    {"0 inf", Op::kMultiply, kZero, kInf, kIndefinite, kInvalid},
    {"inf -2",
     Op::kMultiply,
     kInf,
     {0xC000, 0x8000000000000000},
     kMinusInf,
     kNone},
    {"0 / 0", Op::kDivide, kZero, kMinusZero, kIndefinite, kInvalid},
    {"inf / inf", Op::kDivide, kMinusInf, kInf, kIndefinite, kInvalid},
    {"-1 / inf",
     Op::kDivide,
     {0xBFFF, 0x8000000000000000},
     kInf,
     kMinusZero,
     kNone},
    {"inf / 0", Op::kDivide, kInf, kZero, kInf, kNone},
    {"-1 / 0: division by zero",
     Op::kDivide,
     {0xBFFF, 0x8000000000000000},
     kZero,
     kMinusInf,
     kDivide},
    {"1 / -0: division by zero", Op::kDivide, kOne, kMinusZero, kMinusInf,
     kDivide},

    // NaNs: passed on quiet; of two, the greater significand, the positive
    // one of equal significands; a signalling one raises invalid.
    {"quiet NaN + 1",
     Op::kAdd,
     {0x7FFF, 0xC000000000000123},
     kOne,
     {0x7FFF, 0xC000000000000123},
     kNone},
    {"1 - quiet NaN keeps its sign",
     Op::kSubtract,
     kOne,
     {0xFFFF, 0xC000000000000123},
     {0xFFFF, 0xC000000000000123},
     kNone},
    {"signalling NaN 1",
     Op::kMultiply,
     {0xFFFF, 0x8000000000000001},
     kOne,
     {0xFFFF, 0xC000000000000001},
     kInvalid},
    {"NaN 0 / 0",
     Op::kDivide,
     {0x7FFF, 0xC000000000000000},
     kZero,
     {0x7FFF, 0xC000000000000000},
     kNone},
    {"two quiet NaNs: the greater significand",
     Op::kAdd,
     {0x7FFF, 0xC000000000000001},
     {0xFFFF, 0xC000000000000002},
     {0xFFFF, 0xC000000000000002},
     kNone},
    {"two NaNs of one significand: the positive",
     Op::kMultiply,
     {0xFFFF, 0xC000000000000005},
     {0x7FFF, 0xC000000000000005},
     {0x7FFF, 0xC000000000000005},
     kNone},
    {"signalling and quiet NaN: the quiet one",
     Op::kDivide,
     {0x7FFF, 0xBFFFFFFFFFFFFFFF},
     {0xFFFF, 0xC000000000000000},
     {0xFFFF, 0xC000000000000000},
     kInvalid},
    {"two signalling NaNs: the greater, quiet",
     Op::kSubtract,
     {0x7FFF, 0x8000000000000002},
     {0xFFFF, 0x8000000000000009},
     {0xFFFF, 0xC000000000000009},
     kInvalid},
};

// Goes through the overloaded operators, so the table tests the same entry points that ordinary
// arithmetic uses.
SoftExtended Apply(Op op, SoftExtended a, SoftExtended b) {
  switch (op) {
    case Op::kAdd:
      return a + b;
    case Op::kSubtract:
      return a - b;
    case Op::kMultiply:
      return a * b;
    case Op::kDivide:
      return a / b;
  }
  // No enumerator gets here, since each case returns; the line gives the function a value on every
  // path.
  return {};
}

#if defined(__x86_64__) || defined(__i386__)
// Translates by name and not by a cast, so the two enumerations need not number their operations
// alike. A new Op needs a case here too, or the x87 check would silently add.
extended_sampling::Operation SamplingOperation(Op op) {
  using extended_sampling::Operation;
  switch (op) {
    case Op::kAdd:
      return Operation::kAdd;
    case Op::kSubtract:
      return Operation::kSubtract;
    case Op::kMultiply:
      return Operation::kMultiply;
    case Op::kDivide:
      return Operation::kDivide;
  }
  return Operation::kAdd;
}
#endif

// Runs each case twice on x86, in software and on the unit, against the one expectation. If both
// fail alike, the table entry is the likely culprit; if only the first fails, the software
// arithmetic is.
TEST(SoftExtendedTest, ArithmeticGivesTheUnitsBitsAndFlags) {
  for (const auto& c : kArithmeticCases) {
    SCOPED_TRACE(c.what);
    // Without this, a flag raised by the case before would still be set and be counted against
    // this one.
    ClearSoftExtendedFlags();
    const SoftExtended result = Apply(c.op, Of(c.a), Of(c.b));
    EXPECT_EQ(Hex(BitsOf(result)), Hex(c.expected));
    EXPECT_EQ(SoftExtendedFlags(), c.flags);
#if defined(__x86_64__) || defined(__i386__)
    const auto x87 =
        extended_sampling::ByX87(SamplingOperation(c.op), Of(c.a), Of(c.b));
    EXPECT_EQ(Hex({x87.sign_exponent, x87.significand}), Hex(c.expected))
        << "the x87 unit";
    EXPECT_EQ(x87.flags, c.flags) << "the x87 unit";
#endif
  }
}

// A store from the 80-bit format to a double. The significand shrinks from 64 bits to 53, so for a
// normal result the low 11 bits decide the rounding, with 0x400 as the halfway point.
struct StoreCase {
  const char* what;
  Bits x;
  // The double's bits, for the same reason as with Hex: a comparison of doubles would miss the
  // sign of a zero and fail for every NaN.
  uint64_t expected;
  unsigned flags;
};

// Worked example: 0x8000000000000C00 has 0x400 in its low 11 bits, a tie, and the lowest kept bit,
// 0x800, set. It goes up to the even 0x8000000000001000, which is the double 0x3FF0000000000002.
// Below the normal range of a double more bits are dropped, so the halfway point moves up. A NaN
// is cut and not rounded: payload 0x1FFF shifted down by 11 gives 3.
const StoreCase kStoreCases[] = {
    {"1 + 2^-53: tie, stays even",
     {0x3FFF, 0x8000000000000400},
     0x3FF0000000000000,
     kNone},
    {"1 + 3 2^-53: tie, up to even",
     {0x3FFF, 0x8000000000000C00},
     0x3FF0000000000002,
     kNone},
    {"1 + 2^-53 + 2^-63: up",
     {0x3FFF, 0x8000000000000401},
     0x3FF0000000000001,
     kNone},
    {"1 + 2^-53 - 2^-63: down",
     {0x3FFF, 0x80000000000003FF},
     0x3FF0000000000000,
     kNone},
    {"the greatest double",
     {0x43FE, 0xFFFFFFFFFFFFF800},
     0x7FEFFFFFFFFFFFFF,
     kNone},
    {"just below the overflow threshold",
     {0x43FE, 0xFFFFFFFFFFFFFBFF},
     0x7FEFFFFFFFFFFFFF,
     kNone},
    {"the overflow threshold: tie, up to overflow",
     {0x43FE, 0xFFFFFFFFFFFFFC00},
     0x7FF0000000000000,
     kOverflow},
    {"-2^1024", {0xC3FF, 0x8000000000000000}, 0xFFF0000000000000, kOverflow},
    {"the greatest extended", kGreatest, 0x7FF0000000000000, kOverflow},
    {"infinity: no overflow", kMinusInf, 0xFFF0000000000000, kNone},
    {"the least normal double",
     {0x3C01, 0x8000000000000000},
     0x0010000000000000,
     kNone},
    {"half a subnormal step below it: tie, up to it",
     {0x3C00, 0xFFFFFFFFFFFFF800},
     0x0010000000000000,
     kNone},
    {"a subnormal with its 53rd bit dropped",
     {0x3C00, 0xFFFFFFFFFFFFF000},
     0x000FFFFFFFFFFFFF,
     kNone},
    {"the least subnormal",
     {0x3BCD, 0x8000000000000000},
     0x0000000000000001,
     kNone},
    {"1.5 times it: tie, up to even",
     {0x3BCD, 0xC000000000000000},
     0x0000000000000002,
     kNone},
    {"half of it: tie, to zero",
     {0xBBCC, 0x8000000000000000},
     0x8000000000000000,
     kNone},
    {"just over half of it: up",
     {0x3BCC, 0x8000000000000001},
     0x0000000000000001,
     kNone},
    {"an extended denormal: zero", {0x0000, 0x4000000000000000}, 0, kNone},
    {"-0", kMinusZero, 0x8000000000000000, kNone},
    {"the indefinite NaN", kIndefinite, 0xFFF8000000000000, kNone},
    {"a quiet NaN keeps its top payload bits",
     {0x7FFF, 0xC000000000001FFF},
     0x7FF8000000000003,
     kNone},
    {"a signalling NaN comes out quiet",
     {0x7FFF, 0x8000000000000800},
     0x7FF8000000000001,
     kInvalid},
};

// Covers the second rounding that a value undergoes when it leaves the 80-bit format, and the
// overflow that can arise there although the value was finite before.
TEST(SoftExtendedTest, StoreToDoubleRoundsAgainAndFlagsOverflow) {
  for (const auto& c : kStoreCases) {
    SCOPED_TRACE(c.what);
    ClearSoftExtendedFlags();
    EXPECT_EQ(std::bit_cast<uint64_t>(Of(c.x).ToDouble()), c.expected);
    EXPECT_EQ(SoftExtendedFlags(), c.flags);
#if defined(__x86_64__) || defined(__i386__)
    // The conversion has one operand, so the second is left at its default.
    const auto x87 = extended_sampling::ByX87(
        extended_sampling::Operation::kToDouble, Of(c.x), {});
    // For this operation the helper hands back the double's 64 bits in the significand; the sign
    // and exponent field is not looked at.
    EXPECT_EQ(x87.significand, c.expected) << "the x87 unit";
    EXPECT_EQ(x87.flags, c.flags) << "the x87 unit";
#endif
  }
}

// The tail is below the 80-bit grid in both sums: 2^-65 is a quarter and 2^-66 an eighth of the
// ulp 2^-63. Arithmetic that carried it on to the store would give 0x3FF0000000000001, so this
// fails if the operators keep more precision than the unit.
TEST(SoftExtendedTest, RoundingTwiceOnTheWayToDouble) {
  // In the extended format 1 + 2^-53 + 2^-65 rounds to 1 + 2^-53, which the
  // store rounds to 1 as a tie; rounded once it would be 1 + 2^-52.
  const SoftExtended sum =
      Of({0x3FFF, 0x8000000000000400}) + Of({0x3FBE, 0x8000000000000000});
  EXPECT_EQ(std::bit_cast<uint64_t>(sum.ToDouble()), 0x3FF0000000000000u);
  // The row update of the elimination, 1 - (f 3) / 3 with f = -(2^-53 +
  // 2^-66): exactly 1 + 2^-53 + 2^-66, nearer 1 + 2^-52 than 1, but rounded
  // first to 1 + 2^-53 and then, as a tie, to 1.
  const SoftExtended update =
      SoftExtended::FromDouble(1.0) - (SoftExtended::FromDouble(-0x1.0008p-53) *
                                       SoftExtended::FromDouble(3.0)) /
                                          SoftExtended::FromDouble(3.0);
  // The product and the quotient are exact here, so the subtraction is the one step that loses the
  // tail before the store.
  EXPECT_EQ(std::bit_cast<uint64_t>(update.ToDouble()), 0x3FF0000000000000u);
}

// A double and the encoding it widens to. Every double fits without rounding, so the only flag
// expected is the one for a signalling NaN.
struct FromDoubleCase {
  // Given as bits because a signalling NaN cannot be written as an ordinary literal.
  uint64_t d;
  Bits expected;
  unsigned flags;
};

// Covers the ways into the format, from doubles and integers, and the way out to an unsigned
// integer, which drops the fraction.
TEST(SoftExtendedTest, ConversionsAreExact) {
  // The fraction moves up by 11 bits, so NaN payload 1 becomes 0x800. A subnormal double becomes a
  // normal number: 0x8000000000000001 is -2^-1074, with exponent field 0x3FFF - 1074 = 0x3BCD and
  // the sign bit on top.
  const FromDoubleCase from_double[] = {
      {0x3FF0000000000000, kOne, kNone},
      {0x8000000000000000, kMinusZero, kNone},
      {0x7FEFFFFFFFFFFFFF, {0x43FE, 0xFFFFFFFFFFFFF800}, kNone},
      {0x0010000000000000, {0x3C01, 0x8000000000000000}, kNone},
      {0x000FFFFFFFFFFFFF, {0x3C00, 0xFFFFFFFFFFFFF000}, kNone},
      {0x8000000000000001, {0xBBCD, 0x8000000000000000}, kNone},
      {0xFFF0000000000000, kMinusInf, kNone},
      {0x7FF8000000000001, {0x7FFF, 0xC000000000000800}, kNone},
      {0xFFF0000000000001, {0xFFFF, 0xC000000000000800}, kInvalid},
  };
  for (const auto& c : from_double) {
    SCOPED_TRACE(c.d);
    ClearSoftExtendedFlags();
    EXPECT_EQ(Hex(BitsOf(SoftExtended::FromDouble(std::bit_cast<double>(c.d)))),
              Hex(c.expected));
    EXPECT_EQ(SoftExtendedFlags(), c.flags);
#if defined(__x86_64__) || defined(__i386__)
    // The double travels as raw bits in the significand with a zero exponent field; it is not a
    // denormal operand here.
    const auto x87 = extended_sampling::ByX87(
        extended_sampling::Operation::kFromDouble, Of({0, c.d}), {});
    EXPECT_EQ(Hex({x87.sign_exponent, x87.significand}), Hex(c.expected))
        << "the x87 unit";
    EXPECT_EQ(x87.flags, c.flags) << "the x87 unit";
#endif
  }

  // The magnitude 2^63 does not fit a signed 64-bit integer, so a conversion that negated the
  // argument as int64_t would overflow. The exponent is 63: 0x3FFF + 63 = 0x403E, with the sign
  // 0xC03E.
  EXPECT_EQ(Hex(BitsOf(SoftExtended::FromInt64(INT64_MIN))),
            Hex({0xC03E, 0x8000000000000000}));
  EXPECT_EQ(Hex(BitsOf(SoftExtended::FromInt64(-3))),
            Hex({0xC000, 0xC000000000000000}));
  // Zero has no leading one to shift up to the integer bit, and needs the zero exponent field
  // instead.
  EXPECT_EQ(Hex(BitsOf(SoftExtended::FromInt64(0))), Hex(kZero));
  // All 64 bits fill the significand exactly, so even the greatest integer needs no rounding.
  EXPECT_EQ(Hex(BitsOf(SoftExtended::FromUint64(UINT64_MAX))),
            Hex({0x403E, 0xFFFFFFFFFFFFFFFF}));
  // 10 is binary 1010, shifted up until its leading one is bit 63; that bit is worth 2^3, hence
  // 0x3FFF + 3 = 0x4002.
  EXPECT_EQ(Hex(BitsOf(SoftExtended::FromUint64(10))),
            Hex({0x4002, 0xA000000000000000}));

  // Truncation towards zero: the value just below 2 gives 1. With exponent field 0x403D the
  // integer bit is worth 2^62, so one significand bit lies below the point and is shifted out. The
  // operands stay within 0 and 2^64 - 1.
  const struct {
    Bits x;
    uint64_t expected;
  } truncated[] = {
      {kZero, 0},
      {kLeastDenormal, 0},
      {{0x3FFE, 0xFFFFFFFFFFFFFFFF}, 0},
      {{0x3FFF, 0xFFFFFFFFFFFFFFFF}, 1},
      {{0x403D, 0xDE0B6B3A76400001}, 0xDE0B6B3A76400001 >> 1},
      {{0x403E, 0x8000000000000000}, 0x8000000000000000},
      {{0x403E, 0xFFFFFFFFFFFFFFFF}, UINT64_MAX},
  };
  for (const auto& c : truncated)
    EXPECT_EQ(Of(c.x).TruncatedToUint64(), c.expected) << Hex(c.x);
}

// Order follows the number and not the bits: the two zeros are equal, negatives run opposite to
// their encodings, and a NaN is neither equal to, less than nor greater than anything, itself
// included.
TEST(SoftExtendedTest, ComparesValuesNotEncodings) {
  // kIndefinite with the sign cleared, which is also what Abs must make of it below.
  const Bits kNaN{0x7FFF, 0xC000000000000000};
  const struct {
    Bits a, b;
    // Both refer to a against b. Both false means greater or unordered; the loop tells these
    // apart.
    bool equal, less;
  } cases[] = {
      {kZero, kMinusZero, true, false},
      {kMinusZero, kZero, true, false},
      {kOne, kOne, true, false},
      {kOne, kTwo, false, true},
      {{0xBFFF, 0x8000000000000000}, kMinusZero, false, true},
      {{0xC000, 0x8000000000000000}, {0xBFFF, 0x8000000000000000}, false, true},
      {kLeastDenormal, kLeastNormal, false, true},
      {{0x8000, 1}, kZero, false, true},
      {kGreatest, kInf, false, true},
      {kMinusInf, {0xFFFE, 0xFFFFFFFFFFFFFFFF}, false, true},
      {kNaN, kNaN, false, false},
      {kNaN, kOne, false, false},
      {kOne, kNaN, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.a) + " vs " + Hex(c.b));
    const SoftExtended a = Of(c.a), b = Of(c.b);
    EXPECT_EQ(a == b, c.equal);
    // Holds for NaNs too: being unordered, they compare as not equal.
    EXPECT_EQ(a != b, !c.equal);
    EXPECT_EQ(a < b, c.less);
    EXPECT_EQ(a <= b, c.less || c.equal);
    // For a NaN, a > b must be false although a is neither less than nor equal to b, so it cannot
    // be tested as the plain opposite of a <= b.
    const bool unordered = IsNaN(a) || IsNaN(b);
    EXPECT_EQ(a > b, !unordered && !c.less && !c.equal);
  }
  EXPECT_TRUE(IsInf(Of(kMinusInf)));
  EXPECT_FALSE(IsInf(Of(kNaN)));
  EXPECT_TRUE(IsNaN(Of(kIndefinite)));
  EXPECT_FALSE(IsNaN(Of(kGreatest)));
  EXPECT_EQ(Hex(BitsOf(Abs(Of(kIndefinite)))), Hex(kNaN));
  // Negation flips the sign bit. Computing 0 - x instead would give +0 for this operand.
  EXPECT_EQ(Hex(BitsOf(-Of(kZero))), Hex(kMinusZero));
}

// An exact sum after the overflow must leave its flag standing, and the division must add its own
// without replacing it.
TEST(SoftExtendedTest, FlagsAreStickyUntilCleared) {
  ClearSoftExtendedFlags();
  (void)(Of(kGreatest) * Of(kTwo));
  (void)(Of(kOne) + Of(kOne));
  EXPECT_EQ(SoftExtendedFlags(), kOverflow);
  (void)(Of(kOne) / Of(kZero));
  EXPECT_EQ(SoftExtendedFlags(), kOverflow | kDivide);
  ClearSoftExtendedFlags();
  EXPECT_EQ(SoftExtendedFlags(), kNone);
}

#if defined(__x86_64__) || defined(__i386__)
// A short form of the soak: a few hundred thousand operand sets of each
// distribution against the x87 unit.
TEST(SoftExtendedTest, RandomOperandsAgreeWithTheX87Unit) {
  // Reaches operand pairs nobody thought to list. The seed is fixed, so each run asks for the same
  // sequence, and the first mismatch is printed to serve as a new table case.
  for (const auto distribution : extended_sampling::kDistributions) {
    const auto tally =
        extended_sampling::Compare(distribution, /*seed=*/1, 200000);
    EXPECT_EQ(tally.mismatches, 0u) << extended_sampling::NameOf(distribution)
                                    << ": " << tally.first_mismatch;
  }
}
#endif

}  // namespace
