#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/elimination_internal.h"
#include "core/extended.h"
#include "core/row_update.h"
#include "core/row_update_internal.h"
#include "core/sse2_math.h"
#include "core/wide_uint.h"
#include "runtime/errors.h"
#include "runtime/fpu_mode.h"
#include "tests/support/row_update_sampling.h"
#include "tests/test_util.h"

namespace {

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Whether the x87 reference is computed in software, slow enough that the
// largest eliminations are left out.
#if defined(CALC_MATRIX_EXTENDED_SOFT)
constexpr bool kSoftExtended = true;
#else
constexpr bool kSoftExtended = false;
#endif

// A vector row update under test: the row updates that must give the x87
// bits (the AVX-512 one by its certified approximation and by its exact
// method alone; each also two rows at a time), and its forms for two rows at
// a time and for a block's panel where it has them, for the machines that
// can run them. Their reference is the scalar loop, in the software
// extended format where the build has it.
struct VectorUpdate {
  const char* name;
  RowUpdateChoice choice;
  std::vector<RowUpdate> updates;
  RowPairUpdate pair = nullptr;
  PanelUpdate panel = nullptr;
};

void PrintTo(const VectorUpdate& vector_update, std::ostream* out) {
  *out << vector_update.name;
}

class RowUpdateTest : public testing::TestWithParam<VectorUpdate> {
 protected:
  void SetUp() override {
    if (!Usable(GetParam().choice))
      GTEST_SKIP() << GetParam().name << " not usable here";
  }
  const std::vector<RowUpdate>& updates() const { return GetParam().updates; }
  // The first update, with its forms for two rows at a time and for the
  // panel.
  RowUpdates whole_updates() const {
    return {GetParam().updates[0], GetParam().pair, GetParam().panel};
  }
};

INSTANTIATE_TEST_SUITE_P(
    , RowUpdateTest,
#if defined(__x86_64__) || defined(__i386__)
    testing::Values(
        VectorUpdate{
            "Avx512",
            RowUpdateChoice::kAvx512,
            {UpdateRowAvx512, UpdateRowAvx512Exact,
             row_update_sampling::UpdateRowInPairs<UpdateRowPairAvx512>},
            UpdateRowPairAvx512,
            UpdatePanelAvx512},
        VectorUpdate{"Avx2",
                     RowUpdateChoice::kAvx2,
                     {UpdateRowAvx2,
                      row_update_sampling::UpdateRowInPairs<UpdateRowPairAvx2>},
                     UpdateRowPairAvx2,
                     UpdatePanelAvx2}),
#elif defined(__aarch64__)
    testing::Values(VectorUpdate{
        "Neon", RowUpdateChoice::kNeon, {UpdateRowNeon}}),
#endif
    [](const testing::TestParamInfo<VectorUpdate>& info) {
      return std::string(info.param.name);
    });

// The value of an extended number as a long double: the same number where
// long double is the x87 format, exactly in the wider binary128 where it
// is that (aarch64). The cases below are built from x87 values with it.
long double LongDoubleOf(Extended x) {
#if defined(CALC_MATRIX_EXTENDED_SOFT)
  const int biased = x.sign_exponent() & 0x7FFF;
  const long double magnitude =
      std::ldexp(static_cast<long double>(x.significand()),
                 (biased == 0 ? 1 : biased) - 16383 - 63);
  return (x.sign_exponent() & 0x8000) != 0 ? -magnitude : magnitude;
#else
  return x;
#endif
}

// The x87 quotient f * b / p of a case.
Extended Quotient(double factor, double b, double pivot) {
  return (ExtendedOf(factor) * ExtendedOf(b)) / ExtendedOf(pivot);
}

// A binary format wide enough for the exact product of two doubles, and
// for quotients to 113 bits.
#if defined(__x86_64__) || defined(__i386__)
using Wide = __float128;
#else
using Wide = long double;
#endif

// Operands of one element update.
struct Case {
  double a, b, factor, pivot;
};

// The x87 expression's result and whether its store overflowed.
struct Result {
  double value;
  bool overflow;
};

// Runs `update` on a row of `copies` copies of the case, starting one
// double past an aligned address, with the pivot row surveyed or not. Every
// copy must give the same bits. Eleven copies make full blocks and a partial
// one; eight, full blocks alone, so that no element of the row goes to the
// x87 unit as a remainder and sets the overflow flag for the others.
std::vector<Result> RunCopies(RowUpdate update, const Case& c, bool surveyed,
                              int copies) {
  std::vector<double> row(copies + 1, c.a), pivot_row(copies + 1, c.b);
  const PivotStep step = surveyed
                             ? PivotStep(c.pivot, pivot_row.data() + 1, copies)
                             : UnsurveyedPivotStep(c.pivot);
  ClearExtendedFlags();
  update(row.data() + 1, pivot_row.data() + 1, copies, c.factor, step);
  const bool overflow = ExtendedOverflowFlagSet();
  std::vector<Result> results;
  for (int j = 1; j <= copies; ++j) results.push_back({row[j], overflow});
  return results;
}

// Every case of the table gives the x87 bits, and the x87 overflow flag
// exactly when the scalar loop sets it. Each case is also run with the
// element replaced by its quotient rounded to double: a - Q is then the
// quotient's low part, exactly, so that an error in the last bit of the
// 64-bit product or quotient shows in the stored double.
void ExpectSameAsX87(const std::vector<RowUpdate>& updates,
                     const std::vector<Case>& cases) {
  int failures = 0;
  for (const Case& given : cases) {
    Case cancelling = given;
    cancelling.a = ToDouble(Quotient(given.factor, given.b, given.pivot));
    for (const Case& c : {given, cancelling}) {
      const Result expected = RunCopies(UpdateRowScalar, c, false, 1)[0];
      std::vector<Result> actuals;
      for (RowUpdate update : updates)
        for (bool surveyed : {false, true})
          for (int copies : {8, 11})
            for (const Result& actual : RunCopies(update, c, surveyed, copies))
              actuals.push_back(actual);
      for (const Result& actual : actuals) {
        if (Bits(actual.value) == Bits(expected.value) &&
            actual.overflow == expected.overflow)
          continue;
        if (++failures <= 5)
          ADD_FAILURE() << std::hexfloat << "a=" << c.a << " b=" << c.b
                        << " factor=" << c.factor << " pivot=" << c.pivot
                        << ": x87 " << expected.value
                        << (expected.overflow ? " (overflow)" : "")
                        << ", vector " << actual.value
                        << (actual.overflow ? " (overflow)" : "");
        break;
      }
    }
  }
  EXPECT_EQ(failures, 0) << "of " << cases.size() << " cases";
}

using row_update_sampling::Operands;

TEST_P(RowUpdateTest, AgreesWithX87OnRandomSamples) {
  using row_update_sampling::Spread;
  for (Spread spread :
       {Spread::kTypical, Spread::kWholeRange, Spread::kReciprocalPivots}) {
    const auto outcome =
        row_update_sampling::Compare(updates(), spread, 20261213, 4000000);
    EXPECT_EQ(outcome.mismatches, 0u)
        << "spread " << static_cast<int>(spread) << " of " << outcome.elements
        << " elements; first: " << outcome.first_mismatch;
  }
}

TEST_P(RowUpdateTest, PowerOfTwoPivots) {
  Operands draw(1);
  std::vector<Case> cases;
  for (int exponent : {-1074, -1022, -1000, -999, -300, -64, -1, 0, 1, 11, 63,
                       300, 999, 1000, 1023})
    for (int i = 0; i < 40; ++i)
      cases.push_back({draw.Typical(), draw.Typical(), draw.Typical(),
                       draw.Sign(std::ldexp(1.0, exponent))});
  ExpectSameAsX87(updates(), cases);
}

TEST_P(RowUpdateTest, ExactProducts) {
  Operands draw(2);
  std::vector<Case> cases;
  for (int i = 0; i < 400; ++i) {
    // Small integers, and factors 1 + 2^-11 whose products fill exactly 64
    // bits.
    const double factor =
        (i & 1) ? draw.Sign(1 + 0x1p-11) : draw.Sign(draw.Between(1, 1 << 20));
    const double b =
        (i & 2) ? draw.Sign(draw.Between(1, 1 << 26)) : draw.Typical();
    cases.push_back({draw.Typical(), b, factor,
                     (i & 4) ? draw.Typical() : draw.Sign(draw.Between(1, 9))});
  }
  ExpectSameAsX87(updates(), cases);
}

// f * b within a few units of the last place of a power of two, on both
// sides: the product's binade must be the exact product's.
TEST_P(RowUpdateTest, ProductsNearPowersOfTwo) {
  Operands draw(3);
  std::vector<Case> cases;
  for (int i = 0; i < 300; ++i) {
    const double factor = draw.Significand();
    double b = 1.0 / factor;
    for (int step = 0; step < 3; ++step) b = std::nextafter(b, 0.0);
    for (int step = 0; step < 7; ++step, b = std::nextafter(b, 2.0)) {
      const int scale = draw.Between(-60, 60);
      cases.push_back(
          {draw.Typical(), std::ldexp(draw.Sign(b), scale), factor,
           (i & 1) ? draw.Typical() : draw.Sign(std::ldexp(1.0, scale))});
    }
  }
  ExpectSameAsX87(updates(), cases);
}

// Quotients within a few units of the last place of a power of two, and
// 64-bit products within less than half a double unit of the pivot: the
// quotient's binade, and its grid, must be those of the exact quotient.
TEST_P(RowUpdateTest, QuotientsNearPowersOfTwo) {
  Operands draw(4);
  std::vector<Case> cases;
  for (int i = 0; i < 300; ++i) {
    const double pivot = draw.Typical();
    const double factor = (i & 1)
                              ? draw.Significand()
                              : draw.Sign(std::ldexp(1.0, draw.Between(-4, 4)));
    double b = pivot / factor;
    for (int step = 0; step < 3; ++step) b = std::nextafter(b, 0.0);
    for (int step = 0; step < 7; ++step, b = std::nextafter(b, 2 * b))
      cases.push_back({draw.Typical(), b, factor, pivot});
  }
  ExpectSameAsX87(updates(), cases);
}

uint64_t InverseModulo(uint64_t value, uint64_t modulus) {
  // Extended Euclid; with a modulus below 2^63 every remainder and
  // coefficient fits in 64 bits.
  int64_t r0 = static_cast<int64_t>(modulus);
  int64_t r1 = static_cast<int64_t>(value % modulus), s0 = 0, s1 = 1;
  while (r1 != 0) {
    const int64_t q = r0 / r1;
    const int64_t r2 = r0 - q * r1, s2 = s0 - q * s1;
    r0 = r1, r1 = r2, s0 = s1, s1 = s2;
  }
  const int64_t m = static_cast<int64_t>(modulus);
  return static_cast<uint64_t>((s0 % m + m) % m);
}

// A quotient b / p = K / N that lies d / (N * 2^shift) from a midpoint
// M / 2^shift of the 64-bit grid, with N * M = K * 2^shift + d: K and N
// odd-sized integers of 53 bits, M an odd integer of 65 bits, so the
// relative distance is about d * 2^-117.
bool NearMidpointQuotient(Operands& draw, int64_t d, Case& out) {
  const uint64_t n = (uint64_t{1} << 52) | (draw.Next() >> 12) | 1;
  for (int shift : {64, 65}) {
    // K * 2^shift = -d (mod N).
    const uint64_t power = (WideUint{1} << shift) % n;
    const uint64_t d_modulo_n = static_cast<uint64_t>(d < 0 ? -d : d) % n;
    const uint64_t minus_d = d < 0 ? d_modulo_n : (n - d_modulo_n) % n;
    const uint64_t k0 = (WideUint{minus_d} * InverseModulo(power, n)) % n;
    for (uint64_t k : {k0, k0 + n}) {
      if (k < (uint64_t{1} << 52) || k >= (uint64_t{1} << 53)) continue;
      // d is small against K * 2^shift, which it may lower.
      const WideUint shifted = WideUint{k} << shift;
      const WideUint numerator = d < 0 ? shifted - static_cast<uint64_t>(-d)
                                       : shifted + static_cast<uint64_t>(d);
      const WideUint m = numerator / n;
      if (m * n != numerator) continue;
      if ((m >> 64) != 1 || (m & 1) == 0) continue;  // odd, 65 bits
      const int scale = draw.Between(-40, 40);
      const double b = std::ldexp(static_cast<double>(k), scale);
      const double pivot =
          std::ldexp(static_cast<double>(n), draw.Between(-60, 0));
      out = {draw.Sign(1.0) * 0.0, draw.Sign(b), 1.0, draw.Sign(pivot)};
      return true;
    }
  }
  return false;
}

// Quotients constructed 2^-80 to 2^-118 from a midpoint of the 64-bit grid,
// either side: only an exact decision rounds the nearest ones right.
TEST_P(RowUpdateTest, QuotientsNearMidpoints) {
  Operands draw(5);
  std::vector<Case> cases;
  for (int magnitude = 0; magnitude <= 37; ++magnitude) {
    int made = 0;
    while (made < 40) {
      // An odd d of magnitude + 1 bits.
      const uint64_t low_bits =
          magnitude == 0 ? 0 : draw.Next() >> (64 - magnitude);
      const int64_t d =
          static_cast<int64_t>((uint64_t{1} << magnitude) | low_bits | 1) *
          ((draw.Next() & 1) ? -1 : 1);
      Case c;
      if (!NearMidpointQuotient(draw, d, c)) continue;
      ++made;
      // With a zero, a typical and a cancelling element.
      const double quotient = c.b / c.pivot;
      for (double a : {c.a, draw.Typical(), quotient,
                       std::ldexp(quotient, 1) * draw.Between(1, 3)}) {
        c.a = a;
        cases.push_back(c);
      }
    }
  }
  ExpectSameAsX87(updates(), cases);
}

// a - Q exactly halfway between two neighbours of the 64-bit grid: ties to
// even.
TEST_P(RowUpdateTest, DifferencesOnMidpoints) {
  Operands draw(6);
  std::vector<Case> cases;
  const uint64_t largest = (~uint64_t{0}) / 2049;
  for (int i = 0; i < 500; ++i) {
    // f * b = B * 2049 * 2^-64, odd B: its last bit is 2^-64 and it lies in
    // [0.5, 1).
    const uint64_t multiplier =
        ((uint64_t{1} << 52) +
         (draw.Next() % (largest - (uint64_t{1} << 52)))) |
        1;
    const double b = std::ldexp(static_cast<double>(multiplier), -64);
    const double product = b * (1 + 0x1p-11);  // rounded, for the range only
    const double room = 2 - product - 1;       // a + f * b stays below 2
    const double a =
        1 +
        std::ldexp(std::floor(std::ldexp(room, 52) *
                              static_cast<double>(draw.Next() >> 11) * 0x1p-53),
                   -52);
    const int scale = draw.Between(-900, 900);
    const double sign = draw.Sign(1.0);
    cases.push_back({sign * std::ldexp(a, scale), std::ldexp(b, scale),
                     1 + 0x1p-11, -sign});
  }
  ExpectSameAsX87(updates(), cases);
}

// a - Q whose 64-bit rounding is a midpoint of the double grid, from
// either side or exactly: the store must round the 64-bit value, not the
// exact one.
TEST_P(RowUpdateTest, DoubleRoundingMidpoints) {
  Operands draw(7);
  std::vector<Case> cases;
  for (int i = 0; i < 40; ++i) {
    const double a =
        1 + std::ldexp(static_cast<double>(draw.Next() >> 12), -52);
    for (int offset : {0, 63, 64, 65, 66, 70, 90, 104}) {
      for (double direction : {1.0, -1.0}) {
        const double b = offset == 0
                             ? 0x1p-53
                             : 0x1p-53 + direction * std::ldexp(1.0, -offset);
        const int scale = draw.Between(-900, 900);
        const double sign = draw.Sign(1.0);
        cases.push_back(
            {sign * std::ldexp(a, scale), std::ldexp(b, scale), 1.0, -sign});
      }
    }
  }
  ExpectSameAsX87(updates(), cases);
}

// Pivots RN(1/k) and elements whose x87 value D = RN64(a - Q) lies on, or
// within two units of its last place from, a midpoint of the double grid:
// there the exact a - f * b / p and D can round to different doubles, and
// the approximation may only be taken where its certification window
// covers the distance between them. a = 0 puts the rounding of Q itself on
// the boundary; the other choices give results in Q's binade, below it
// after cancellation, and of unrelated size.
TEST_P(RowUpdateTest, ResultsNearDoubleRoundingBoundaries) {
  Operands draw(13);
  std::vector<Case> cases;
  while (cases.size() < 4000) {
    const double pivot = draw.Sign(1.0 / draw.Between(3, 99));
    const double factor = draw.Typical();
    const double b = draw.Typical();
    const Extended q = Quotient(factor, b, pivot);
    const double q_double = ToDouble(q);
    double a = 0;
    switch (draw.Between(0, 3)) {
      case 1:
        a = 2 * q_double;
        break;
      case 2:
        a = q_double * (1 + std::ldexp(1.0, -draw.Between(1, 10)));
        break;
      case 3:
        a = draw.Typical();
        break;
    }
    const long double d = LongDoubleOf(ExtendedOf(a) - q);
    if (d == 0) continue;
    int exponent;
    const uint64_t significand = static_cast<uint64_t>(
        std::ldexp(std::frexp(std::fabs(d), &exponent), 64));
    // The 11 bits below the double's last place: 0x400 is the midpoint.
    const int64_t from_midpoint =
        static_cast<int64_t>(significand & 0x7FF) - 0x400;
    if (from_midpoint >= -2 && from_midpoint <= 2)
      cases.push_back({a, b, factor, pivot});
  }
  ExpectSameAsX87(updates(), cases);
}

// x87 results whose three 64-bit roundings all err the same way by nearly
// half a unit of the last place each, 2.6 to 3 such units in all, landing
// on a midpoint of the double grid whose even neighbour lies away from
// a - q: only a window that spans the whole error bound leaves them to the
// x87 unit. f b lies just above 2^k and p just below 1, so that P, Q and
// a - Q share the binade of q; the element is a few units of Q's last place.
TEST_P(RowUpdateTest, RoundingErrorsThatAddUp) {
  Operands draw(19);
  std::vector<Case> cases;
  while (cases.size() < 60) {
    const int k = draw.Between(-30, 30);
    const double unit = std::ldexp(1.0, k - 64);  // half the 64-bit spacing
    const double factor = draw.Significand();
    const double b =
        std::ldexp(1 + static_cast<double>(draw.Below(1 << 20)) * 0x1p-33, k) /
        factor;
    const Extended extended_product = ExtendedOf(factor) * ExtendedOf(b);
    const long double product = LongDoubleOf(extended_product);
    const Wide exact_product = static_cast<Wide>(factor) * b;
    if (std::fabs(static_cast<double>(product - exact_product)) < 0.85 * unit)
      continue;
    for (int tries = 0; tries < 40000; ++tries) {
      const double pivot =
          1 - static_cast<double>(draw.Below(1 << 22) + 1) * 0x1p-32;
      const Extended extended_quotient = extended_product / ExtendedOf(pivot);
      const long double quotient = LongDoubleOf(extended_quotient);
      const Wide q = exact_product / pivot;
      const double quotient_error = static_cast<double>(quotient - q);
      if (std::fabs(quotient_error) < 1.7 * unit) continue;
      // The grid points of the quotient next to a midpoint of the double
      // grid, and that midpoint.
      const auto bits = static_cast<uint64_t>(std::ldexp(quotient, 63 - k));
      const int from_midpoint = static_cast<int>(bits & 0x7FF) - 0x400;
      if (from_midpoint < -1 || from_midpoint > 1) continue;
      const long double midpoint = quotient - from_midpoint * 2 * unit;
      // a - Q = -midpoint + offset rounds to -midpoint, erring against
      // the quotient's error.
      const double offset = std::copysign(0.875 * unit, quotient_error);
      const double a = from_midpoint * 2 * unit + offset;
      const Extended extended_d = ExtendedOf(a) - extended_quotient;
      const long double d = LongDoubleOf(extended_d);
      const Wide y = static_cast<Wide>(a) - q;
      const double error = static_cast<double>(d - y);
      const double rounded = ToDouble(extended_d);
      if (d != -midpoint || std::fabs(error) < 2.6 * unit ||
          (rounded > d) != (error > 0))
        break;
      const double sign = draw.Sign(1.0);
      cases.push_back({sign * a, sign * b, factor, pivot});
      break;
    }
  }
  ExpectSameAsX87(updates(), cases);
}

// a - Q whose tail, rounded to 53 bits, would make a - Q a midpoint of the
// 64-bit grid while the exact value is not: the bits below must survive as
// a sticky bit. For a in (1, 2), f * b = (1 + 2^-11 +- 2^-k)(1 -+ 2^-k)
// rounds to the 64-bit P = 1 + 2^-11 -+ 2^(-11-k), and Q = P * 2^-53 lies
// 2^(-64-k) from 2^-53 + 2^-64; a - Q then rounds to 64 bits next to the
// midpoint a - 2^-53 of the double grid, on a side set by that tail.
TEST_P(RowUpdateTest, StickyTails) {
  Operands draw(8);
  std::vector<Case> cases;
  for (int k = 43; k <= 52; ++k)
    for (double direction : {1.0, -1.0})
      for (int i = 0; i < 16; ++i) {
        const double tail = std::ldexp(direction, -k);
        const double a =
            1 + std::ldexp(static_cast<double>((draw.Next() >> 13) | 2), -52);
        const int scale = draw.Between(-800, 800);
        const double sign = draw.Sign(1.0);
        cases.push_back({sign * std::ldexp(a, scale),
                         std::ldexp(1 - tail, scale), 1 + 0x1p-11 + tail,
                         sign * 0x1p53});
      }
  ExpectSameAsX87(updates(), cases);
}

// Results at the overflow threshold: DBL_MAX + b rounds to infinity when
// its 64-bit rounding reaches the midpoint 2^1024 - 2^970. The store must
// overflow, and flag it, exactly when the x87 store does.
// A case whose a - qh lies below the overflow threshold and whose a - q
// lies beyond it (see OverflowThreshold), or false. Its double arithmetic
// is the SSE2 unit's on every x86 processor, so that qh is the vector
// updates' own.
CALC_MATRIX_SSE2_MATH bool QuotientCarriesOverTheThreshold(Operands& draw,
                                                           Case& out) {
  // |f b| <= 2^1019 |p| for a pivot below 1 keeps b in the vector range.
  const double pivot = draw.Typical(-4, -1);
  const double factor = std::fabs(draw.Typical(-3, 3));
  const double b = -std::ldexp(draw.Significand(), draw.Between(1016, 1017)) *
                   std::fabs(pivot) / factor;
  const double qh = b * (factor * (1.0 / pivot));
  // The greatest a on its grid (2^971) with a + |qh| below the threshold.
  const long double room = DBL_MAX + 0x1p970L - std::fabs(qh);
  long double grid_points = std::floor(std::ldexp(room, -971));
  if (std::ldexp(grid_points, 971) == room) grid_points -= 1;
  const double a = static_cast<double>(std::ldexp(grid_points, 971));
  if (!std::isinf(UpdatedElement(a, ExtendedOf(factor), b, ExtendedOf(pivot))))
    return false;
  const double sign = draw.Sign(1.0);
  out = {sign * a, sign * b, factor, pivot};
  return true;
}

TEST_P(RowUpdateTest, OverflowThreshold) {
  std::vector<Case> cases;
  for (int k : {1, 5, 10, 11, 12, 13, 20, 53, 70})
    for (double direction : {1.0, -1.0})
      for (double sign : {1.0, -1.0}) {
        const double b = std::ldexp(1 + direction * std::ldexp(1.0, -k), 970);
        cases.push_back({sign * DBL_MAX, b, 1.0, -sign});
      }
  cases.push_back({DBL_MAX, 0x1p970, 1.0, -1.0});
  // Quotients beyond the double range, and products near its end.
  cases.push_back({0.0, 0x1p20, 0x1p1000, 0x1p-10});
  cases.push_back({1.0, 0x1p1000, 0x1p20, -0x1p-5});
  cases.push_back({0x1p1019, 0x1p1019, 1.0, -1.0});
  cases.push_back({0x1.fffffffffffffp1019, 0x1.fffffffffffffp1019, 1.0, -1.0});
  cases.push_back({0x1p1023, 0x1p1023, 1.0, -1.0});
  cases.push_back({0x1p1023, 0x1p1023, 1.0, 1.0});
  // a - q within 2^968 of the overflow threshold 2^1024 - 2^970, with a
  // large quotient q = f b / p whose pivot has no exact reciprocal: the low
  // parts of the quotient decide on which side a - q lies.
  Operands draw(17);
  for (int i = 0; i < 40000; ++i) {
    const long double threshold = DBL_MAX + 0x1p970L;
    const long double target = threshold + draw.Between(-64, 64) * 0x1p962L;
    const double pivot = draw.Typical(-3, 3);
    const double factor = draw.Typical(-3, 3);
    const double q = -std::ldexp(draw.Significand(), draw.Between(1016, 1018));
    const double b =
        static_cast<double>(q * static_cast<long double>(pivot) / factor);
    const double a = static_cast<double>(target + q);
    const double sign = draw.Sign(1.0);
    cases.push_back({sign * a, sign * b, factor, pivot});
  }
  // a - qh below the threshold and a - q beyond it, qh = RN(b RN(f RN(1/p)))
  // being the quotient's high part: its low part, which the low part of
  // f / p can make a few units of qh's last place, carries the result over,
  // where a vector update computes both ends of its window as infinities.
  for (int carried = 0; carried < 200;) {
    Case c;
    if (!QuotientCarriesOverTheThreshold(draw, c)) continue;
    cases.push_back(c);
    ++carried;
  }
  ExpectSameAsX87(updates(), cases);
}

// Tiny operands and subnormal results, near and below 2^-1022, and the
// edges of the ranges the vector arithmetic handles itself.
TEST_P(RowUpdateTest, SubnormalsAndRangeEdges) {
  Operands draw(9);
  std::vector<Case> cases;
  for (int i = 0; i < 600; ++i) {
    const int exponent_a = draw.Between(-1074, -1000);
    const int exponent_q = draw.Between(-1074, -880);
    const double a = draw.Sign(std::ldexp(draw.Significand(), exponent_a));
    const double pivot = draw.Typical();
    const double b = draw.Sign(std::ldexp(draw.Significand(), exponent_q));
    cases.push_back({a, b, pivot * draw.Significand(), pivot});
    // a and Q of one size, cancelling to a subnormal or a small result.
    cases.push_back({b, b, pivot, pivot});
    cases.push_back({std::nextafter(b, 0.0), b, 1.0, 1.0});
  }
  for (double edge : {0x1p-900, 0x1p-901, 0x1p1020, 0x1p1019, 0x1p-1000,
                      0x1p1000, 0x1p-1001, 0x1.fffffffffffffp999}) {
    for (int i = 0; i < 20; ++i) {
      const double near = edge * (1 + draw.Between(-4, 4) * 0x1p-52);
      cases.push_back({draw.Typical(), near, 1.0, 1.0});             // product
      cases.push_back({draw.Typical(), draw.Typical(), 1.0, near});  // pivot
      cases.push_back({near, draw.Typical(), 1.0, 1.0});             // element
      cases.push_back({draw.Typical(), 1.0, near, 1.0 / 3});         // quotient
    }
  }
  ExpectSameAsX87(updates(), cases);
}

// Quotients from far below the element to near its last place, with
// factors and pivots inside and outside the ranges of the approximation:
// an update may leave an element as it is only where the quotient cannot
// reach even the last of the 64 bits of the difference. Elements at powers
// of two, where the difference drops into the finer grid below, subnormal
// and infinite elements among them.
TEST_P(RowUpdateTest, QuotientsSmallAgainstTheElement) {
  Operands draw(31);
  std::vector<Case> cases;
  for (double factor : {1.0, 0x1.8p-950, 0x1p-1000, 1e-300, 0x1p-1070})
    for (double pivot : {1.5, 0x1.fp999, 0x1p-999, 3.0})
      for (int below : {30, 52, 53, 54, 63, 64, 65, 66, 67, 68, 69, 80, 400})
        for (int i = 0; i < 6; ++i) {
          const double a =
              (i < 2) ? draw.Sign(std::ldexp(1.0, draw.Between(-1000, 1000)))
                      : draw.Typical(-1030, 1020);
          // q = f b / p about 2^-below |a|, of either sign.
          const double b = draw.Sign(std::ldexp(a / factor * pivot, -below) *
                                     (1 + draw.Between(-3, 3) * 0x1p-3));
          if (b == 0 || std::isinf(b)) continue;
          cases.push_back({a, b, draw.Sign(factor), draw.Sign(pivot)});
          cases.push_back({draw.Sign(__builtin_inf()), b, factor, pivot});
        }
  ExpectSameAsX87(updates(), cases);
}

// Zero elements and zero products: the signs of zero results.
TEST_P(RowUpdateTest, Zeros) {
  std::vector<Case> cases;
  for (double a : {0.0, -0.0, 1.5, -0x1p-1074})
    for (double b : {0.0, -0.0, 2.0})
      for (double factor : {3.0, -3.0, 0.0})
        for (double pivot : {7.0, -7.0}) cases.push_back({a, b, factor, pivot});
  cases.push_back({2.0, 1.0, 2.0, 1.0});  // a - Q = +0
  cases.push_back({-2.0, -1.0, 2.0, 1.0});
  ExpectSameAsX87(updates(), cases);
}

// Infinities and NaNs, which a block of steps carries on after an overflow
// until it reports it: in the element, the pivot row and the factor, beside
// ordinary, zero, tiny and huge operands. A NaN keeps its sign and payload.
// Infinities and NaNs, as a block of steps carries them on after a store
// has overflowed: elements, pivot row elements, factors and pivots. A NaN
// keeps its sign and payload through the x87 difference, so every lane must
// give the x87 bits, not merely some NaN.
TEST_P(RowUpdateTest, InfinitiesAndNaNs) {
  const double inf = __builtin_inf();
  const double nan = std::bit_cast<double>(uint64_t{0x7FF8000000012345});
  const double negative_nan_payload =
      std::bit_cast<double>(uint64_t{0xFFF80000DEADBEEF});
  std::vector<Case> cases;
  for (double special : {inf, -inf, nan, negative_nan_payload}) {
    for (double other : {1.5, -0.0, 0x1p-1074, 0x1p1000, -3.0}) {
      cases.push_back({special, other, 0.75, 3.0});
      cases.push_back({other, special, 0.75, 3.0});
      cases.push_back({special, special, 0.75, 3.0});
      cases.push_back({other, other, special, 3.0});
      cases.push_back({other, other, 0.75, special});
      cases.push_back({special, other, 0.75, special});
    }
  }
  ExpectSameAsX87(updates(), cases);
}

// One element that the vector arithmetic cannot settle among ordinary ones
// of the same row, at every position of rows of 1 to 19 elements: the
// first or second lane of a pair, inside a block of pairs, in a pair after
// the blocks, or the odd last element. Its redo must take its own lane's
// operands and write its own element alone, the settled neighbours keep
// the vector results, and nothing past the row is written.
TEST_P(RowUpdateTest, OneHardElementAmongOrdinaryOnes) {
  const double nan = std::bit_cast<double>(uint64_t{0x7FF8000000012345});
  const Case hard[] = {
      {DBL_MAX, 0x1p970 * (1 + 0x1p-11), 1.0, -1.0},    // overflows
      {-DBL_MAX, -0x1p970 * (1 - 0x1p-10), 1.0, -1.0},  // stays finite
      {1 + 0x1p-52, 0x1p-53, 1.0, -1.0},  // D on a midpoint of the doubles
      {nan, 1.5, 1.0, 3.0},
      {1.5, __builtin_inf(), 1.0, 3.0},
      {-0.75, 0x1p-1060, 1.0, 3.0},  // b below the safe range
      {-0.0, 0.0, 1.0, 3.0},         // zero b: the zero's sign
      {0.25, 0.75, 1.0, 3.0},        // cancels to zero
  };
  Operands draw(29);
  int failures = 0;
  for (const Case& c : hard) {
    for (int32_t count = 1; count <= 19; ++count) {
      for (int32_t at = 0; at < count; ++at) {
        std::vector<double> row(count + 1), pivot_row(count);
        for (int32_t j = 0; j < count; ++j) {
          row[j] = draw.Typical();
          pivot_row[j] = draw.Typical();
        }
        row[at] = c.a;
        pivot_row[at] = c.b;
        row[count] = -1.0;  // past the row
        std::vector<double> expected(row);
        const PivotStep step(c.pivot, pivot_row.data(), count);
        ClearExtendedFlags();
        UpdateRowScalar(expected.data(), pivot_row.data(), count, c.factor,
                        step);
        const bool expected_overflow = ExtendedOverflowFlagSet();
        for (RowUpdate update : updates()) {
          std::vector<double> actual(row);
          ClearExtendedFlags();
          update(actual.data(), pivot_row.data(), count, c.factor, step);
          const bool overflow = ExtendedOverflowFlagSet();
          for (int32_t j = 0; j <= count; ++j) {
            if (Bits(actual[j]) == Bits(expected[j]) &&
                overflow == expected_overflow)
              continue;
            if (++failures <= 5)
              ADD_FAILURE()
                  << std::hexfloat << "a=" << c.a << " b=" << c.b << " at "
                  << at << " of " << count << ": element " << j << " x87 "
                  << expected[j] << (expected_overflow ? " (overflow)" : "")
                  << ", vector " << actual[j]
                  << (overflow ? " (overflow)" : "");
            break;
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Two rows by one step at once: each row the x87 bits and the overflow flag
// the scalar loop sets, whatever the other row does. Factors of every kind of
// row meet: rows that share the calls (the approximation with every b
// safe) and rows that go alone (products beyond the safe range, no
// approximation, NaN). Rows hold ordinary elements, hard ones, or, in the
// first stretch of 2048 elements, elements that cancel their quotients,
// which leave so many lanes that the rest of that row goes to the scalar loop
// while the other row goes on by itself. Lengths around the x87 cut-off,
// the blocks and the stretches.
TEST_P(RowUpdateTest, TwoRowsAtOnceAgreeWithX87) {
  const RowPairUpdate pair = GetParam().pair;
  if (pair == nullptr) GTEST_SKIP() << GetParam().name << " has no pair form";
  const double nan = std::bit_cast<double>(uint64_t{0x7FF8000000012345});
  const double pivot = -1.5;
  const double factors[] = {0.75, -3.5, 0x1.8p1010, 0x1p-950, nan};
  enum class Kind { kOrdinary, kHard, kCancelling };
  Operands draw(41);
  int failures = 0;
  for (int32_t count : {1, 31, 32, 33, 100, 2048, 2049, 5000}) {
    for (bool zero_b : {false, true}) {
      std::vector<double> pivot_row(count);
      for (double& b : pivot_row) b = draw.Typical();
      if (zero_b) pivot_row[count / 2] = 0.0;
      const PivotStep step(pivot, pivot_row.data(), count);
      auto make_row = [&](Kind kind, double factor) {
        std::vector<double> row(count + 1);
        for (int32_t j = 0; j < count; ++j) {
          row[j] = draw.Typical();
          if (kind == Kind::kCancelling && j < 2048)
            row[j] = ToDouble(Quotient(factor, pivot_row[j], pivot));
          if (kind == Kind::kHard && j % 37 == 5)
            row[j] = j % 3 == 0 ? nan : j % 3 == 1 ? -DBL_MAX : 0x1p-1070;
          if (kind == Kind::kHard && j % 37 == 11) row[j] = DBL_MAX;
        }
        row[count] = -1.0;  // past the row
        return row;
      };
      for (double factor0 : factors)
        for (double factor1 : factors)
          for (Kind kind0 : {Kind::kOrdinary, Kind::kHard, Kind::kCancelling})
            for (Kind kind1 : {Kind::kOrdinary, Kind::kCancelling}) {
              std::vector<double> row0 = make_row(kind0, factor0);
              std::vector<double> row1 = make_row(kind1, factor1);
              std::vector<double> expected0(row0), expected1(row1);
              ClearExtendedFlags();
              UpdateRowScalar(expected0.data(), pivot_row.data(), count,
                              factor0, step);
              UpdateRowScalar(expected1.data(), pivot_row.data(), count,
                              factor1, step);
              const bool expected_overflow = ExtendedOverflowFlagSet();
              ClearExtendedFlags();
              pair(row0.data(), row1.data(), pivot_row.data(), count, factor0,
                   factor1, step);
              const bool overflow = ExtendedOverflowFlagSet();
              bool same = overflow == expected_overflow;
              for (int32_t j = 0; j <= count; ++j)
                same = same && Bits(row0[j]) == Bits(expected0[j]) &&
                       Bits(row1[j]) == Bits(expected1[j]);
              if (!same && ++failures <= 5)
                ADD_FAILURE() << std::hexfloat << "count " << count
                              << (zero_b ? ", a zero b" : "") << ", factors "
                              << factor0 << " and " << factor1 << ", kinds "
                              << static_cast<int>(kind0) << " and "
                              << static_cast<int>(kind1);
            }
    }
  }
  EXPECT_EQ(failures, 0);
}

using Rows = std::vector<std::vector<double>>;

// Whole eliminations of a copy of `rows`: the x87 update one step at a time
// against the vector update one step at a time and in blocks of steps, one
// row at a time and two where it can, its panel form where it has one
// (also with the x87 update for the rows, so that a difference is the
// panel's), and the x87 update in blocks. The same outcome and the same
// overflow every time; equal bits in every element where the elimination
// ran to its end (an overflow leaves the matrix as far as its schedule
// got).
void ExpectSameElimination(const RowUpdates& vector_updates, const Rows& rows) {
  const int32_t n = static_cast<int32_t>(rows.size());
  const int32_t cols = static_cast<int32_t>(rows[0].size());
  struct Outcome {
    std::unique_ptr<TMatrix> matrix;
    bool solved = false, overflow = false;
  };
  auto eliminate = [&](const RowUpdates& updates, int32_t block_steps) {
    Outcome outcome;
    outcome.matrix = std::make_unique<TMatrix>(n, cols);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < cols; ++j)
        outcome.matrix->FData[i][j] = rows[i][j];
    try {
      outcome.solved = EliminateWith(*outcome.matrix, updates, block_steps);
    } catch (const EOverflow&) {
      SetFpuMode();
      outcome.overflow = true;
    }
    return outcome;
  };
  const Outcome x87 = eliminate(UpdateRowScalar, 1);
  const RowUpdate vector_update = vector_updates.one;
  struct Schedule {
    const char* name;
    RowUpdates updates;
    int32_t block_steps;
  };
  std::vector<Schedule> schedules = {
      {"vector, one step at a time", vector_update, 1},
      {"vector, blocks of 3 steps", vector_update, 3},
      {"vector, blocks of 32 steps", vector_update, 32},
      {"x87, blocks of 5 steps", UpdateRowScalar, 5},
  };
  if (vector_updates.two != nullptr) {
    schedules.push_back(
        {"vector pairs, one step at a time", vector_updates, 1});
    schedules.push_back({"vector pairs, blocks of 3 steps", vector_updates, 3});
    schedules.push_back(
        {"vector pairs, blocks of 16 steps", vector_updates, 16});
  }
  if (vector_updates.panel != nullptr) {
    schedules.push_back(
        {"vector panel, blocks of 32 steps",
         RowUpdates(vector_update, nullptr, vector_updates.panel), 32});
    for (int32_t block_steps : {8, 16})
      schedules.push_back(
          {block_steps == 8 ? "panel alone, blocks of 8 steps"
                            : "panel alone, blocks of 16 steps",
           RowUpdates(UpdateRowScalar, nullptr, vector_updates.panel),
           block_steps});
  }
  for (const Schedule& schedule : schedules) {
    SCOPED_TRACE(schedule.name);
    const Outcome other = eliminate(schedule.updates, schedule.block_steps);
    ASSERT_EQ(x87.overflow, other.overflow);
    ASSERT_EQ(x87.solved, other.solved);
    if (x87.overflow) continue;
    int differing = 0;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < cols; ++j)
        if (Bits(x87.matrix->FData[i][j]) != Bits(other.matrix->FData[i][j]) &&
            differing++ < 3)
          ADD_FAILURE() << std::hexfloat << "element [" << i << "," << j
                        << "]: x87 " << x87.matrix->FData[i][j] << ", other "
                        << other.matrix->FData[i][j];
    EXPECT_EQ(differing, 0);
  }
}

Rows Generate(int n, const std::function<double(int, int)>& element) {
  Rows rows(n, std::vector<double>(n + 1));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= n; ++j) rows[i][j] = element(i, j);
  return rows;
}

// Long rows whose pivot row turns unsafe part way (b far below the safe
// range, some giving quotients below the normal range), so that the update
// hands the rest of the row to the scalar loop from wherever it notices: the
// whole row must still give the x87 bits, surveyed or not.
TEST_P(RowUpdateTest, RowsThatLeaveTheVectorRangesPartWay) {
  constexpr int kCount = 5000;
  Operands draw(24);
  for (int safe_part : {0, 100, 2048, 2100, 4700, 4999}) {
    SCOPED_TRACE(testing::Message() << "safe part " << safe_part);
    std::vector<double> row(kCount), pivot_row(kCount);
    for (int j = 0; j < kCount; ++j) {
      row[j] = draw.Typical();
      pivot_row[j] = j < safe_part
                         ? draw.Typical()
                         : draw.Sign(std::ldexp(draw.Significand(),
                                                draw.Between(-1060, -950)));
    }
    const double factor = 0.75, pivot = 1.5;
    std::vector<double> expected(row);
    UpdateRowScalar(expected.data(), pivot_row.data(), kCount, factor,
                    UnsurveyedPivotStep(pivot));
    for (RowUpdate update : updates()) {
      for (bool surveyed : {false, true}) {
        std::vector<double> actual(row);
        update(actual.data(), pivot_row.data(), kCount, factor,
               surveyed ? PivotStep(pivot, pivot_row.data(), kCount)
                        : UnsurveyedPivotStep(pivot));
        for (int j = 0; j < kCount; ++j)
          ASSERT_EQ(Bits(actual[j]), Bits(expected[j]))
              << "element " << j << (surveyed ? ", surveyed" : "");
      }
    }
  }
}

TEST_P(RowUpdateTest, WholeEliminationsAgreeWithX87) {
  for (int n : {1, 2, 7, 9, 33, 120}) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    Operands draw(100 + n);
    {
      SCOPED_TRACE("random");
      ExpectSameElimination(whole_updates(), Generate(n, [&](int, int) {
                              return draw.Typical();
                            }));
    }
    {
      SCOPED_TRACE("Hilbert");
      ExpectSameElimination(whole_updates(), Generate(n, [](int i, int j) {
                              return 1.0 / (i + j + 1);
                            }));
    }
    {
      SCOPED_TRACE("wide exponents");
      ExpectSameElimination(whole_updates(), Generate(n, [&](int, int) {
                              return draw.Sign(std::ldexp(
                                  draw.Significand(), draw.Between(-300, 300)));
                            }));
    }
    {
      SCOPED_TRACE("small integers");
      ExpectSameElimination(whole_updates(), Generate(n, [&](int, int) {
                              return double(draw.Between(-9, 9));
                            }));
    }
    {
      SCOPED_TRACE("rank deficient");
      // Row i + 1 is 3 times row i for even i; column n is free.
      Rows rows = Generate(n, [&](int, int) { return draw.Typical(); });
      for (int i = 0; i + 1 < n; i += 2)
        for (int j = 0; j < n; ++j) rows[i + 1][j] = 3 * rows[i][j];
      ExpectSameElimination(whole_updates(), rows);
    }
    {
      SCOPED_TRACE("extreme range");
      ExpectSameElimination(
          whole_updates(), Generate(n, [&](int, int) {
            const int choice = draw.Between(0, 3);
            const int exponent = choice == 0   ? draw.Between(-1074, -1000)
                                 : choice == 1 ? draw.Between(1000, 1023)
                                               : draw.Between(-1022, 1023);
            return draw.Sign(std::ldexp(draw.Significand(), exponent));
          }));
    }
  }
}

// Systems whose panels' lanes leave the panel update's approximation (and
// the rows' the row update's), each for one reason, of 29 unknowns (whole
// vectors of rows and a partial one, the pivot row in every lane) and of
// 300 (more than one group of blocks of rows), which the software extended
// format and emulators leave out as LargeEliminationAgreesWithX87 does.
TEST_P(RowUpdateTest, PanelsThatLeaveTheApproximationAgreeWithX87) {
  const double nan = std::bit_cast<double>(uint64_t{0x7FF800000000ABCD});
  struct System {
    const char* name;
    // An element drawn from `draw`, at row i and column j.
    std::function<double(Operands&, int, int)> element;
  };
  const System systems[] = {
      // Zero factors leave their rows as they are; -0.0 is a zero too, and
      // a row taken by mistake would turn its -0.0 elements into +0.0.
      {"signed zeros",
       [](Operands& draw, int, int) {
         const int choice = draw.Between(0, 2);
         return choice == 0 ? 0.0 : choice == 1 ? -0.0 : draw.Typical();
       }},
      // The x87 unit alone takes them, with its own NaN of two operands.
      {"NaNs and infinities",
       [&](Operands& draw, int, int) {
         const int choice = draw.Between(0, 40);
         return choice == 0   ? nan
                : choice == 1 ? draw.Sign(HUGE_VAL)
                              : draw.Typical();
       }},
      // Rows scaled so that factors, pivots and b cross the ends of the
      // vector ranges: |p| 2^-1000 and 2^1000, |f| 2^-900 and 2^1000,
      // |f / p| 2^-960 and 2^960, |f b| the step's product bounds.
      {"rows at the ends of the ranges",
       [](Operands& draw, int i, int) {
         static constexpr int kExponents[] = {
             -1001, -1000, -960, -901, -900, -100, 0, 100, 959, 960, 999, 1000};
         return std::ldexp(draw.Typical(-1, 0), kExponents[i % 12]);
       }},
      // Quotients and results in and below the subnormal range.
      {"subnormals",
       [](Operands& draw, int, int) {
         return draw.Between(0, 3) == 0
                    ? draw.Sign(std::ldexp(draw.Significand(),
                                           draw.Between(-1074, -1022)))
                    : draw.Typical();
       }},
      // Elements over the whole exponent range: every b test and the exact
      // method's |a| bound.
      {"whole exponent range",
       [](Operands& draw, int, int) {
         return draw.Sign(
             std::ldexp(draw.Significand(), draw.Between(-1074, 1023)));
       }},
      // Differences that cancel, near the window's edge.
      {"small integers", [](Operands& draw, int, int) {
         return static_cast<double>(draw.Between(-3, 3));
       }}};
  for (const System& system : systems) {
    for (const int n : {29, 300}) {
      if ((kUnderEmulator || kSoftExtended) && n > 29) continue;
      SCOPED_TRACE(testing::Message() << system.name << ", n = " << n);
      Operands draw(n);
      ExpectSameElimination(whole_updates(), Generate(n, [&](int i, int j) {
                              return system.element(draw, i, j);
                            }));
    }
  }
}

// A store beyond the double range in a panel column is an overflow, stored
// and flagged by the x87 unit, and reported after the block as after the
// step: row 1's column 1 becomes 1e308 + 1e308 at step 0, and the columns
// to the right of the panel stay small.
TEST_P(RowUpdateTest, OverflowInAPanelColumnIsReported) {
  Rows rows = Generate(
      20, [](int i, int j) { return i == j ? 4.0 : 1.0 / (1 + i + j); });
  rows[0][0] = 8;
  rows[1][0] = -8;
  rows[0][1] = 1e308;
  rows[1][1] = 1e308;
  TMatrix matrix(20, 21);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j <= 20; ++j) matrix.FData[i][j] = rows[i][j];
  EXPECT_THROW(EliminateWith(matrix, UpdateRowScalar, 1), EOverflow);
  SetFpuMode();
  ExpectSameElimination(whole_updates(), rows);
}

// Large enough that every row spans many blocks; random entries, as the
// benchmark uses. The larger one's two x87 eliminations are about 10^9
// element updates in the extended format: where that is software, they
// take a minute here and a quarter of an hour under an emulator, and the
// smaller one, whose schedules take the same paths, stands for it.
TEST_P(RowUpdateTest, LargeEliminationAgreesWithX87) {
  for (int n : {400, 1000}) {
    if ((kUnderEmulator || kSoftExtended) && n > 400) continue;
    SCOPED_TRACE(testing::Message() << "n = " << n);
    Operands draw(n);
    ExpectSameElimination(
        whole_updates(), Generate(n, [&](int, int) {
          return std::ldexp(static_cast<double>(draw.Next() >> 11), -52) - 1;
        }));
  }
}

}  // namespace
