#include "tests/support/extended_sampling.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/decimal_scale.h"
#include "core/wide_uint.h"
#include "tests/support/equation_file.h"
#include "tests/support/extended_long_double.h"

namespace extended_sampling {

long double ToX87(SoftExtended x) {
  unsigned char bytes[sizeof(long double)] = {};
  const uint64_t significand = x.significand();
  const uint16_t sign_exponent = x.sign_exponent();
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

SoftExtended FromX87(long double x) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof bytes);
  uint64_t significand;
  uint16_t sign_exponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  return SoftExtended::FromBits(sign_exponent, significand);
}

namespace {

constexpr int kWatched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
static_assert(FE_INVALID == kSoftInvalid && FE_DIVBYZERO == kSoftDivideByZero &&
              FE_OVERFLOW == kSoftOverflow);

// The watched flags raised since the last call; clears them. Inexact and
// underflow results are left to accumulate: clearing costs far more than
// testing, and they are not compared.
unsigned TakeX87Flags() {
  const int raised = std::fetestexcept(kWatched);
  if (raised != 0) std::feclearexcept(kWatched);
  return static_cast<unsigned>(raised);
}

unsigned TakeSoftFlags() {
  const unsigned raised = SoftExtendedFlags();
  ClearSoftExtendedFlags();
  return raised;
}

Result ResultOf(SoftExtended x, unsigned flags) {
  return {x.sign_exponent(), x.significand(), flags};
}

Result DoubleResult(double d, unsigned flags) {
  return {0, std::bit_cast<uint64_t>(d), flags};
}

const char* NameOf(Operation operation) {
  switch (operation) {
    case Operation::kAdd:
      return "add";
    case Operation::kSubtract:
      return "subtract";
    case Operation::kMultiply:
      return "multiply";
    case Operation::kDivide:
      return "divide";
    case Operation::kToDouble:
      return "to double";
    case Operation::kFromDouble:
      return "from double";
  }
  return "?";
}

std::string Hex(SoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent(),
                x.significand());
  return text;
}

std::string Hex(const Result& r) {
  char text[48];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64 " flags %X",
                r.sign_exponent, r.significand, r.flags);
  return text;
}

}  // namespace

Result ByX87(Operation operation, SoftExtended a, SoftExtended b) {
  TakeX87Flags();
  // Through volatile, so that the compiler can neither fold nor reorder
  // the operation across the flag tests.
  volatile long double x = ToX87(a);
  volatile long double y = ToX87(b);
  volatile long double z = 0;
  volatile double d = 0;
  switch (operation) {
    case Operation::kAdd:
      z = x + y;
      break;
    case Operation::kSubtract:
      z = x - y;
      break;
    case Operation::kMultiply:
      z = x * y;
      break;
    case Operation::kDivide:
      z = x / y;
      break;
    case Operation::kToDouble:
      d = static_cast<double>(x);
      return DoubleResult(d, TakeX87Flags());
    case Operation::kFromDouble: {
      volatile double source = std::bit_cast<double>(a.significand());
      z = source;
      break;
    }
  }
  return ResultOf(FromX87(z), TakeX87Flags());
}

Result BySoft(Operation operation, SoftExtended a, SoftExtended b) {
  TakeSoftFlags();
  SoftExtended z;
  switch (operation) {
    case Operation::kAdd:
      z = a + b;
      break;
    case Operation::kSubtract:
      z = a - b;
      break;
    case Operation::kMultiply:
      z = a * b;
      break;
    case Operation::kDivide:
      z = a / b;
      break;
    case Operation::kToDouble: {
      const double d = a.ToDouble();
      return DoubleResult(d, TakeSoftFlags());
    }
    case Operation::kFromDouble:
      z = SoftExtended::FromDouble(std::bit_cast<double>(a.significand()));
      break;
  }
  return ResultOf(z, TakeSoftFlags());
}

std::string Describe(Operation operation, SoftExtended a, SoftExtended b) {
  return std::string(NameOf(operation)) + "(" + Hex(a) + ", " + Hex(b) +
         "): x87 " + Hex(ByX87(operation, a, b)) + ", soft " +
         Hex(BySoft(operation, a, b));
}

const char* NameOf(Distribution distribution) {
  switch (distribution) {
    case Distribution::kUniformBits:
      return "uniform-bits";
    case Distribution::kNearExponents:
      return "near-exponents";
    case Distribution::kDoubleLimits:
      return "double-limits";
    case Distribution::kNearPowersOfTwo:
      return "near-powers-of-two";
    case Distribution::kProgramForms:
      return "program-forms";
  }
  return "?";
}

namespace {

constexpr int kBias = 16383;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

class Draw {
 public:
  explicit Draw(uint64_t seed) : random_(seed) {}

  uint64_t Next() { return random_.Next(); }
  // Uniform in 0 .. bound - 1, by the high half of a product: a division
  // would cost more than many of the operations compared.
  uint64_t Below(uint64_t bound) {
    return static_cast<uint64_t>((static_cast<WideUint>(Next()) * bound) >> 64);
  }
  int Between(int low, int high) {
    return low + static_cast<int>(Below(static_cast<uint64_t>(high - low + 1)));
  }
  bool OneIn(uint64_t n) { return Below(n) == 0; }

  // A 64-bit pattern: at random, or with a run of zeros or ones at the
  // bottom of random length, or a single bit, or nearly all ones.
  uint64_t Pattern() {
    const uint64_t r = Next();
    const int run = Between(0, 63);
    const uint64_t low_mask = run == 0 ? 0 : ~uint64_t{0} >> (64 - run);
    switch (Between(0, 5)) {
      case 0:
      case 1:
        return r;
      case 2:
        return r & ~low_mask;
      case 3:
        return r | low_mask;
      case 4:
        return uint64_t{1} << run;
      default:
        return ~(uint64_t{1} << run);
    }
  }

  // A canonical encoding of biased exponent `biased`: the integer bit set
  // exactly on normal, infinite and NaN values.
  SoftExtended Encoding(bool negative, unsigned biased, uint64_t significand) {
    if (biased == 0)
      significand &= ~kIntegerBit;
    else
      significand |= kIntegerBit;
    return SoftExtended::FromBits(
        static_cast<uint16_t>((negative ? 0x8000 : 0) | biased), significand);
  }

  // A value of unbiased exponent `exponent` (clamped to the format, the
  // denormals and the specials at its ends) with a drawn significand.
  SoftExtended Near(int exponent) {
    const int biased = exponent + kBias;
    return Encoding(Next() & 1,
                    static_cast<unsigned>(biased < 0        ? 0
                                          : biased > 0x7FFF ? 0x7FFF
                                                            : biased),
                    Pattern());
  }

  SoftExtended Uniform() {
    unsigned biased = static_cast<unsigned>(Next() & 0x7FFF);
    if (OneIn(8)) {
      const unsigned ends[] = {0, 0, 1, 0x7FFE, 0x7FFF, 0x7FFF};
      biased = ends[Between(0, 5)];
    }
    uint64_t significand = Pattern();
    // Zeros and infinities too, not only denormals and NaNs.
    if (biased == 0 && OneIn(4)) significand = 0;
    if (biased == 0x7FFF && OneIn(2)) significand = kIntegerBit;
    return Encoding(Next() & 1, biased, significand);
  }

 private:
  equation_file::Random random_;
};

// A finite double of exponent within [low, high], subnormals below -1022.
double DoubleNear(Draw& draw, int low, int high) {
  const int exponent = draw.Between(low, high);
  const double significand =
      1.0 + std::ldexp(static_cast<double>(draw.Pattern() >> 12), -52);
  const double magnitude = std::ldexp(significand, exponent);
  return draw.Next() & 1 ? -magnitude : magnitude;
}

// Any finite double, each exponent field equally likely.
double AnyDouble(Draw& draw) {
  uint64_t bits = draw.Next();
  if (((bits >> 52) & 0x7FF) == 0x7FF) bits ^= uint64_t{1} << 62;
  return std::bit_cast<double>(bits);
}

double RowOperand(Draw& draw) {
  switch (draw.Between(0, 3)) {
    case 0:
      return DoubleNear(draw, -8, 8);
    case 1:
      return AnyDouble(draw);
    case 2:
      // 1/k, the pivots whose quotients come nearest the 64-bit midpoints.
      return std::ldexp(1.0 / static_cast<double>(draw.Between(1, 1 << 20)),
                        draw.Between(-4, 4));
    default:
      return DoubleNear(draw, -1074, 1023);
  }
}

// Mirrors ScaleByPowerOfTen step by step in T, the unit's long double or
// the emulation, with the very table values.
template <typename T>
T ScaledMirror(T v, int k, T (*table_value)(Extended)) {
  using decimal_scale_internal::kPow10FiveTwelves;
  using decimal_scale_internal::kPow10ThirtyTwos;
  using decimal_scale_internal::kPow10Units;
  if (k == 0) return v;
  if (k <= -5120) return T();
  const unsigned m =
      k > 0 ? static_cast<unsigned>(k) : 0u - static_cast<unsigned>(k);
  const T factors[] = {table_value(kPow10Units[m % 32]),
                       table_value(kPow10ThirtyTwos[(m / 32) % 16])};
  unsigned five_twelves = m / 512;
  if (k > 0) {
    v *= factors[0];
    if ((m / 32) % 16 != 0) v *= factors[1];
    while (five_twelves > 9) {
      v *= table_value(kPow10FiveTwelves[9]);
      five_twelves -= 9;
    }
    if (five_twelves != 0) v *= table_value(kPow10FiveTwelves[five_twelves]);
  } else {
    v /= factors[0];
    if ((m / 32) % 16 != 0) v /= factors[1];
    if (five_twelves != 0) v /= table_value(kPow10FiveTwelves[five_twelves]);
  }
  return v;
}

// The scaling in each format: the program's own in the format the build
// computes in, the mirror in the other, so that the program is checked
// against the other format whichever the build takes.
#if defined(CALC_MATRIX_EXTENDED_SOFT)
long double ScaledX87(long double v, int k) {
  return ScaledMirror(v, k, LongDoubleOfExtended);
}
SoftExtended ScaledSoft(SoftExtended v, int k) {
  return ScaleByPowerOfTen(v, k);
}
#else
long double ScaledX87(long double v, int k) { return ScaleByPowerOfTen(v, k); }
SoftExtended SoftOfTable(Extended x) {
  return FromX87(LongDoubleOfExtended(x));
}
SoftExtended ScaledSoft(SoftExtended v, int k) {
  return ScaledMirror(v, k, SoftOfTable);
}
#endif

// Both evaluations of one expression form: the extended value it ends in,
// and the double or integer made of it, with the flags.
struct FormResults {
  Result x87_value, soft_value, x87_stored, soft_stored;
};

bool Differ(const FormResults& r) {
  return !(r.x87_value == r.soft_value && r.x87_stored == r.soft_stored);
}

// One expression form; `description` names it and its operands when the
// two evaluations differ (formatting it every time would cost more than
// the evaluations).
FormResults ProgramForm(Draw& draw, std::string& description) {
  FormResults r;
  char text[160] = "";
  TakeX87Flags();
  TakeSoftFlags();
  switch (draw.Between(0, 3)) {
    case 0: {
      // One element of the row update.
      const double a = RowOperand(draw), f = RowOperand(draw),
                   b = RowOperand(draw), p = RowOperand(draw);
      volatile double stored = static_cast<double>(
          static_cast<long double>(a) - (static_cast<long double>(f) * b) / p);
      r.x87_stored = DoubleResult(stored, TakeX87Flags());
      const SoftExtended soft =
          SoftExtended::FromDouble(a) -
          (SoftExtended::FromDouble(f) * SoftExtended::FromDouble(b)) /
              SoftExtended::FromDouble(p);
      const double soft_stored = soft.ToDouble();
      r.soft_stored = DoubleResult(soft_stored, TakeSoftFlags());
      if (Differ(r))
        std::snprintf(text, sizeof text, "row update %a - (%a * %a) / %a", a, f,
                      b, p);
      break;
    }
    case 1: {
      // One value of the solution.
      const double x = RowOperand(draw), y = RowOperand(draw);
      volatile long double x87 = static_cast<long double>(x) / y;
      volatile double stored = static_cast<double>(x87);
      r.x87_stored = DoubleResult(stored, TakeX87Flags());
      const double soft_stored =
          (SoftExtended::FromDouble(x) / SoftExtended::FromDouble(y))
              .ToDouble();
      r.soft_stored = DoubleResult(soft_stored, TakeSoftFlags());
      if (Differ(r)) std::snprintf(text, sizeof text, "solution %a / %a", x, y);
      break;
    }
    case 2: {
      // A number read digit by digit, scaled and stored.
      const int digits = draw.Between(1, draw.OneIn(1024) ? 5000 : 40);
      const int k =
          draw.OneIn(4) ? draw.Between(-31, 31) : draw.Between(-5200, 5200);
      const bool negative = draw.Next() & 1;
      volatile long double x87 = 0;
      SoftExtended soft;
      const SoftExtended ten = SoftExtended::FromUint64(10);
      for (int i = 0; i < digits; ++i) {
        const unsigned digit = static_cast<unsigned>(draw.Between(0, 9));
        x87 = x87 * 10 + digit;
        soft = soft * ten + SoftExtended::FromUint64(digit);
      }
      x87 = ScaledX87(x87, k);
      soft = ScaledSoft(soft, k);
      if (negative) {
        x87 = -x87;
        soft = -soft;
      }
      r.x87_value = ResultOf(FromX87(x87), TakeX87Flags());
      r.soft_value = ResultOf(soft, TakeSoftFlags());
      volatile double stored = static_cast<double>(x87);
      r.x87_stored = DoubleResult(stored, TakeX87Flags());
      const double soft_stored = soft.ToDouble();
      r.soft_stored = DoubleResult(soft_stored, TakeSoftFlags());
      if (Differ(r))
        std::snprintf(text, sizeof text, "number of %d digits scaled by 1e%d",
                      digits, k);
      break;
    }
    default: {
      // The 18 digits of a result: |v| 10^(18 - x) rounded to an integer,
      // once more with x lowered when that has only 17 digits.
      const double v = draw.OneIn(2) ? AnyDouble(draw) : RowOperand(draw);
      if (v == 0 || !std::isfinite(v)) return r;
      int e;
      std::frexp(v, &e);
      int x = (((e - 1) * 19728) >> 16) + 1;
      for (int pass = 0; pass < 2; ++pass, --x) {
        volatile long double magnitude = __builtin_fabsl(v);
        volatile long double product = ScaledX87(magnitude, 18 - x);
        volatile long double rounded = (product + 0x1p63L) - 0x1p63L;
        volatile uint64_t integer = static_cast<uint64_t>(rounded);
        r.x87_value = ResultOf(FromX87(rounded), TakeX87Flags());
        r.x87_stored = {0, integer, 0};
        const SoftExtended two63 = SoftExtended::FromUint64(kIntegerBit);
        const SoftExtended soft =
            (ScaledSoft(Abs(SoftExtended::FromDouble(v)), 18 - x) + two63) -
            two63;
        r.soft_value = ResultOf(soft, TakeSoftFlags());
        r.soft_stored = {0, soft.TruncatedToUint64(), 0};
        if (!(r.x87_value == r.soft_value && r.x87_stored == r.soft_stored) ||
            integer >= 100000000000000000ull)
          break;
      }
      if (Differ(r))
        std::snprintf(text, sizeof text, "digits of %a at 10^%d", v, 18 - x);
      break;
    }
  }
  description = text;
  return r;
}

}  // namespace

Tally Compare(Distribution distribution, uint64_t seed, uint64_t sets) {
  Draw draw(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(distribution));
  Tally tally;
  constexpr Operation kOperations[] = {
      Operation::kAdd,    Operation::kSubtract, Operation::kMultiply,
      Operation::kDivide, Operation::kToDouble, Operation::kFromDouble};
  for (uint64_t i = 0; i < sets; ++i) {
    ++tally.sets;
    if (distribution == Distribution::kProgramForms) {
      std::string description;
      const FormResults r = ProgramForm(draw, description);
      if (!Differ(r)) continue;
      if (tally.mismatches++ == 0)
        tally.first_mismatch = description + ": x87 " + Hex(r.x87_value) +
                               " / " + Hex(r.x87_stored) + ", soft " +
                               Hex(r.soft_value) + " / " + Hex(r.soft_stored);
      continue;
    }
    const Operation operation = kOperations[i % 6];
    SoftExtended a, b;
    switch (distribution) {
      case Distribution::kUniformBits:
        a = draw.Uniform();
        b = draw.Uniform();
        break;
      case Distribution::kNearExponents: {
        a = draw.Uniform();
        // b shares a's leading bits down to a drawn place, and lies within
        // a few binary places of it, or occasionally up to 70.
        const int shared = draw.Between(0, 64);
        const uint64_t keep = shared == 0 ? 0 : ~uint64_t{0} << (64 - shared);
        const int distance =
            draw.OneIn(8) ? draw.Between(-70, 70) : draw.Between(-2, 2);
        const int biased = static_cast<int>(a.sign_exponent() & 0x7FFF);
        b = draw.Encoding(
            draw.Next() & 1,
            static_cast<unsigned>(std::clamp(biased + distance, 0, 0x7FFE)),
            (a.significand() & keep) | (draw.Pattern() & ~keep));
        break;
      }
      case Distribution::kDoubleLimits: {
        const int ends[] = {1023, 1024, -1022, -1074, -1075, 0};
        a = draw.Near(ends[draw.Between(0, 5)] + draw.Between(-3, 2));
        if (operation == Operation::kFromDouble)
          a = SoftExtended::FromBits(0,
                                     std::bit_cast<uint64_t>(RowOperand(draw)));
        b = draw.Near(draw.Between(-4, 4));
        break;
      }
      case Distribution::kNearPowersOfTwo: {
        // Significands 1 + small or 2 - small; exponents whose sum or
        // difference reaches the ends of the extended range.
        auto operand = [&](int exponent) {
          const uint64_t small = draw.Next() >> draw.Between(1, 63);
          return draw.Encoding(
              draw.Next() & 1,
              static_cast<unsigned>(std::clamp(exponent + kBias, 0, 0x7FFE)),
              draw.Next() & 1 ? kIntegerBit | small : ~small);
        };
        const int ends[] = {16383, -16382, -16445, 0};
        const int target = ends[draw.Between(0, 3)] + draw.Between(-2, 2);
        const int ea = draw.Between(-16445, 16383);
        a = operand(ea);
        b = operand(operation == Operation::kDivide ? ea - target
                                                    : target - ea);
        break;
      }
      case Distribution::kProgramForms:
        break;
    }
    if (operation == Operation::kFromDouble &&
        distribution != Distribution::kDoubleLimits)
      a = SoftExtended::FromBits(0, draw.Next());
    if (ByX87(operation, a, b) == BySoft(operation, a, b)) continue;
    if (tally.mismatches++ == 0)
      tally.first_mismatch = Describe(operation, a, b);
  }
  return tally;
}

}  // namespace extended_sampling
