#include "core/soft_extended.h"

#include "core/wide_uint.h"

// The significands are worked in 128-bit integers: a product of two 64-bit
// significands is exact in one, so is a sum aligned with 63 bits to spare,
// and a quotient's remainder says exactly where it lies between its two
// neighbours. Each operation thus knows its exact result up to a sticky bit
// and rounds it once, which is what the x87 unit does (its results are the
// correctly rounded ones, denormals included).
//
// Pairs of doubles with fused multiply-add would not serve as well: the
// extended exponents reach far beyond the double range (numbers are scaled
// by up to 10^4608), so each value would need an exponent of its own
// besides, and rounding at the 64th bit of a 106-bit pair needs that bit
// found exactly, which is what the integers give directly. A 64-by-64-bit
// product is one or two instructions on x86-64 and on aarch64 alike; 32-bit
// processors take WideUint's halves.

namespace {

using Wide = WideUint;

constexpr int kBias = 16383;
constexpr unsigned kMaxBiased = 0x7FFF;
constexpr uint16_t kSignBit = 0x8000;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;

thread_local unsigned flags = 0;

void Raise(unsigned flag) { flags |= flag; }

bool Negative(SoftExtended x) { return (x.sign_exponent() & kSignBit) != 0; }
unsigned Biased(SoftExtended x) { return x.sign_exponent() & kMaxBiased; }
bool IsZero(SoftExtended x) { return Biased(x) == 0 && x.significand() == 0; }

SoftExtended Make(bool negative, unsigned biased, uint64_t significand) {
  return SoftExtended::FromBits(
      static_cast<uint16_t>((negative ? kSignBit : 0) | biased), significand);
}
SoftExtended Zero(bool negative) { return Make(negative, 0, 0); }
SoftExtended Infinity(bool negative) {
  return Make(negative, kMaxBiased, kIntegerBit);
}

// The unit's answer to an invalid operation on operands that are no NaNs:
// the "real indefinite", a negative quiet NaN.
SoftExtended Indefinite() {
  Raise(kSoftInvalid);
  return Make(true, kMaxBiased, kIntegerBit | kQuietBit);
}

// The NaN the unit gives when `a` or `b` is one: of two NaNs the one with
// the greater significand, the positive one of equal significands, made
// quiet. A signalling NaN raises the invalid flag. (A quiet NaN always has
// the greater significand of a quiet and a signalling one, so that case
// needs no rule of its own.)
SoftExtended PropagatedNaN(SoftExtended a, SoftExtended b) {
  const bool a_nan = IsNaN(a);
  const bool b_nan = IsNaN(b);
  if ((a_nan && (a.significand() & kQuietBit) == 0) ||
      (b_nan && (b.significand() & kQuietBit) == 0))
    Raise(kSoftInvalid);
  SoftExtended nan = a_nan ? a : b;
  if (a_nan && b_nan &&
      (b.significand() > a.significand() ||
       (b.significand() == a.significand() && !Negative(b))))
    nan = b;
  return SoftExtended::FromBits(nan.sign_exponent(),
                                nan.significand() | kQuietBit);
}

// A finite nonzero value as significand * 2^exponent, the significand's
// top bit set.
struct Unpacked {
  bool negative;
  int exponent;
  uint64_t significand;
};

Unpacked Unpack(SoftExtended x) {
  const unsigned biased = Biased(x);
  uint64_t significand = x.significand();
  int exponent;
  if (biased == 0) {
    const int shift = __builtin_clzll(significand);
    significand <<= shift;
    exponent = 1 - kBias - 63 - shift;
  } else {
    exponent = static_cast<int>(biased) - kBias - 63;
  }
  return {Negative(x), exponent, significand};
}

// (high + low 2^-64) 2^exponent, high's top bit set, rounded to nearest
// extended, ties to even. Only whether `low` is above, at or below 2^63, and
// whether it is zero, may matter: the callers give a sticky bit there.
SoftExtended Round(bool negative, int exponent, uint64_t high, uint64_t low) {
  int biased = exponent + kBias + 63;
  if (biased <= 0) {
    // A denormal: the significand is shifted to the least exponent and
    // rounded there, once.
    const int shift = 1 - biased;
    const uint64_t sticky = low != 0;
    if (shift < 64) {
      low = (high << (64 - shift)) | sticky;
      high >>= shift;
    } else if (shift == 64) {
      low = high | sticky;
      high = 0;
    } else {
      low = (shift < 128 ? high >> (shift - 64) : 0) | 1;
      high = 0;
    }
    high += low > kIntegerBit || (low == kIntegerBit && (high & 1) != 0);
    // A carry into the integer bit makes the least normal value.
    return Make(negative, static_cast<unsigned>(high >> 63), high);
  }
  if (low > kIntegerBit || (low == kIntegerBit && (high & 1) != 0)) {
    if (++high == 0) {
      high = kIntegerBit;
      ++biased;
    }
  }
  if (biased >= static_cast<int>(kMaxBiased)) {
    Raise(kSoftOverflow);
    return Infinity(negative);
  }
  return Make(negative, static_cast<unsigned>(biased), high);
}

// a + b when b_negative is b's sign (flipped for a subtraction).
SoftExtended Sum(SoftExtended a, SoftExtended b, bool b_negative) {
  const bool a_negative = Negative(a);
  if (IsNaN(a) || IsNaN(b)) return PropagatedNaN(a, b);
  if (IsInf(a)) {
    if (IsInf(b) && a_negative != b_negative) return Indefinite();
    return a;
  }
  if (IsInf(b)) return Infinity(b_negative);
  if (IsZero(b)) {
    // -0 + -0 is -0; +0 - +0 and -0 + +0 are +0.
    if (IsZero(a)) return Zero(a_negative && b_negative);
    return a;
  }
  if (IsZero(a))
    return SoftExtended::FromBits(
        static_cast<uint16_t>(Biased(b) | (b_negative ? kSignBit : 0)),
        b.significand());

  Unpacked x = Unpack(a);
  Unpacked y = Unpack(b);
  y.negative = b_negative;
  if (y.exponent > x.exponent ||
      (y.exponent == x.exponent && y.significand > x.significand)) {
    const Unpacked t = x;
    x = y;
    y = t;
  }
  // x is the greater magnitude. Aligned with 63 bits below it, y loses
  // bits only when it lies more than 63 binary places below x; they are
  // kept as a sticky bit at the bottom, far below the rounding position.
  const int distance = x.exponent - y.exponent;
  const Wide big = static_cast<Wide>(x.significand) << 63;
  Wide small;
  if (distance <= 63) {
    small = (static_cast<Wide>(y.significand) << 63) >> distance;
  } else if (distance < 127) {
    const uint64_t lost =
        y.significand & ((uint64_t{1} << (distance - 63)) - 1);
    small =
        ((static_cast<Wide>(y.significand) << 63) >> distance) | (lost != 0);
  } else {
    small = 1;
  }
  Wide sum;
  if (x.negative == y.negative) {
    sum = big + small;
  } else {
    if (big == small)
      return Zero(false);  // x - x is +0 when rounding to nearest
    sum = big - small;
  }
  const uint64_t top = static_cast<uint64_t>(sum >> 64);
  const int shift = top != 0 ? __builtin_clzll(top)
                             : 64 + __builtin_clzll(static_cast<uint64_t>(sum));
  sum <<= shift;
  return Round(x.negative, x.exponent + 1 - shift,
               static_cast<uint64_t>(sum >> 64), static_cast<uint64_t>(sum));
}

}  // namespace

SoftExtended SoftExtended::FromDouble(double d) {
  uint64_t bits;
  __builtin_memcpy(&bits, &d, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const unsigned biased = static_cast<unsigned>(bits >> 52) & 0x7FF;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (fraction == 0) return Infinity(negative);
    uint64_t significand = kIntegerBit | (fraction << 11);
    if ((significand & kQuietBit) == 0) {
      Raise(kSoftInvalid);
      significand |= kQuietBit;
    }
    return Make(negative, kMaxBiased, significand);
  }
  if (biased == 0) {
    if (fraction == 0) return Zero(negative);
    // A double subnormal is a normal extended value.
    const int shift = __builtin_clzll(fraction);
    return Make(negative, static_cast<unsigned>(kBias - 1074 + 63 - shift),
                fraction << shift);
  }
  return Make(negative, biased - 1023 + kBias, kIntegerBit | (fraction << 11));
}

SoftExtended SoftExtended::FromUint64(uint64_t u) {
  if (u == 0) return Zero(false);
  const int shift = __builtin_clzll(u);
  return Make(false, static_cast<unsigned>(kBias + 63 - shift), u << shift);
}

SoftExtended SoftExtended::FromInt64(int64_t i) {
  const uint64_t magnitude =
      i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
  const SoftExtended x = FromUint64(magnitude);
  return i < 0 ? -x : x;
}

double SoftExtended::ToDouble() const {
  const bool negative = Negative(*this);
  const uint64_t sign = static_cast<uint64_t>(negative) << 63;
  uint64_t bits;
  if (Biased(*this) == kMaxBiased) {
    uint64_t fraction = (significand_ >> 11) & ((uint64_t{1} << 52) - 1);
    if (IsNaN(*this) && (significand_ & kQuietBit) == 0) {
      Raise(kSoftInvalid);
      fraction |= uint64_t{1} << 51;
    }
    bits = sign | (uint64_t{0x7FF} << 52) | fraction;
  } else if (IsZero(*this)) {
    bits = sign;
  } else {
    const Unpacked x = Unpack(*this);
    // 2^e <= |x| < 2^(e+1); the double's biased exponent is e + 1023, and
    // below 1 the significand is shifted further, to the subnormals' scale.
    const int e = x.exponent + 63;
    const int shift = 11 + (e + 1023 < 1 ? 1 - (e + 1023) : 0);
    uint64_t kept, rest, half;
    if (shift < 64) {
      kept = x.significand >> shift;
      rest = x.significand & ((uint64_t{1} << shift) - 1);
      half = uint64_t{1} << (shift - 1);
    } else {
      // At most half the least subnormal: the top bit decides.
      kept = 0;
      rest = shift == 64 ? x.significand : 1;
      half = kIntegerBit;
    }
    kept += rest > half || (rest == half && (kept & 1) != 0);
    // A normal double's significand carries its integer bit into the
    // exponent field, so one addition adds the exponent and any carry of
    // the rounding; a subnormal's is its bits as they are.
    bits = e + 1023 >= 1 ? (static_cast<uint64_t>(e + 1023 - 1) << 52) + kept
                         : kept;
    if (e + 1023 >= 0x7FF || bits >= uint64_t{0x7FF} << 52) {
      Raise(kSoftOverflow);
      bits = uint64_t{0x7FF} << 52;
    }
    bits |= sign;
  }
  double d;
  __builtin_memcpy(&d, &bits, sizeof d);
  return d;
}

uint64_t SoftExtended::TruncatedToUint64() const {
  const int e = static_cast<int>(Biased(*this)) - kBias;
  // Beyond 2^64 the shift would be undefined; any defined answer will do.
  if (e > 63) return kIntegerBit;
  return e < 0 ? 0 : significand_ >> (63 - e);
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
  return Sum(a, b, Negative(b));
}

SoftExtended operator-(SoftExtended a, SoftExtended b) {
  // A NaN b is passed on with its own sign: Sum takes NaNs as they are.
  return Sum(a, b, !Negative(b));
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return PropagatedNaN(a, b);
  const bool negative = Negative(a) != Negative(b);
  if (IsInf(a) || IsInf(b)) {
    if (IsZero(a) || IsZero(b)) return Indefinite();
    return Infinity(negative);
  }
  if (IsZero(a) || IsZero(b)) return Zero(negative);
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  Wide product = static_cast<Wide>(x.significand) * y.significand;
  int exponent = x.exponent + y.exponent + 64;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  return Round(negative, exponent, static_cast<uint64_t>(product >> 64),
               static_cast<uint64_t>(product));
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return PropagatedNaN(a, b);
  const bool negative = Negative(a) != Negative(b);
  if (IsInf(a)) return IsInf(b) ? Indefinite() : Infinity(negative);
  if (IsInf(b)) return Zero(negative);
  if (IsZero(b)) {
    if (IsZero(a)) return Indefinite();
    Raise(kSoftDivideByZero);
    return Infinity(negative);
  }
  if (IsZero(a)) return Zero(negative);
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  // The dividend shifted so that the quotient has exactly 64 bits
  // (core/proofs/soft_extended_division.g).
  const int shift = x.significand >= y.significand ? 63 : 64;
  const Wide dividend = static_cast<Wide>(x.significand) << shift;
  const uint64_t quotient = static_cast<uint64_t>(dividend / y.significand);
  // The remainder is below 2^64, so its low 64 bits are all of it: one
  // multiplication instead of a second 128-bit division, which processors
  // without a 128-by-64-bit divide instruction do in software.
  const uint64_t remainder =
      static_cast<uint64_t>(dividend) - quotient * y.significand;
  // Where the exact quotient lies between `quotient` and the next integer:
  // the top bit says whether at or past the half, the bottom one whether
  // anywhere but exactly on the half or the integer itself.
  const bool past_half = remainder >= y.significand - remainder;
  const bool off_half =
      remainder != 0 && remainder != y.significand - remainder;
  const uint64_t low =
      (past_half ? kIntegerBit : 0) | static_cast<uint64_t>(off_half);
  return Round(negative, x.exponent - y.exponent - shift, quotient, low);
}

bool operator==(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return false;
  if (IsZero(a) && IsZero(b)) return true;
  return a.sign_exponent() == b.sign_exponent() &&
         a.significand() == b.significand();
}

bool operator<(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b) || (IsZero(a) && IsZero(b))) return false;
  const bool a_negative = Negative(a);
  if (a_negative != Negative(b)) return a_negative;
  // Canonical encodings order as their magnitudes do: by biased exponent,
  // then by significand.
  const Wide a_magnitude =
      (static_cast<Wide>(Biased(a)) << 64) | a.significand();
  const Wide b_magnitude =
      (static_cast<Wide>(Biased(b)) << 64) | b.significand();
  return a_negative ? b_magnitude < a_magnitude : a_magnitude < b_magnitude;
}

unsigned SoftExtendedFlags() { return flags; }

void ClearSoftExtendedFlags() { flags = 0; }
