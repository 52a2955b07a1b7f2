#include "tests/support/extended_long_double.h"

#include <cmath>
#include <cstdint>

#if defined(CALC_MATRIX_EXTENDED_SOFT)

namespace {

constexpr int kBias = 16383;
constexpr uint16_t kSign = 0x8000;
constexpr uint16_t kMaxExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

}  // namespace

// By arithmetic rather than by the encoding, so that it serves either
// format of long double: the significand, a 64-bit integer, is exact in
// both, and so is its scaling by a power of two into the extended range.
long double LongDoubleOfExtended(Extended x) {
  const bool negative = (x.sign_exponent() & kSign) != 0;
  const int exponent = x.sign_exponent() & kMaxExponent;
  long double magnitude;
  if (exponent == kMaxExponent) {
    magnitude = x.significand() == kIntegerBit ? HUGE_VALL : NAN;
  } else {
    // A subnormal (exponent field 0) has the scale of the least normal.
    magnitude = std::ldexp(static_cast<long double>(x.significand()),
                           (exponent == 0 ? 1 : exponent) - kBias - 63);
  }
  return negative ? -magnitude : magnitude;
}

Extended ExtendedOfLongDouble(long double x) {
  const uint16_t sign = std::signbit(x) ? kSign : 0;
  const long double magnitude = std::fabs(x);
  if (std::isnan(x))
    return SoftExtended::FromBits(sign | kMaxExponent,
                                  kIntegerBit >> 1 | kIntegerBit);
  if (magnitude == 0) return SoftExtended::FromBits(sign, 0);
  int exponent = 0;
  std::frexp(magnitude, &exponent);  // 2^(exponent - 1) <= magnitude
  int biased = exponent - 1 + kBias;
  // 64 significant bits rounded to nearest, or for a subnormal the bits
  // down to the least subnormal's; rint rounds ties to even.
  const int shift = biased >= 1 ? 64 - exponent : kBias - 1 + 63;
  const long double scaled = std::rint(std::ldexp(magnitude, shift));
  uint64_t significand;
  if (scaled >= 0x1p64L) {  // rounded up to the next binade
    significand = kIntegerBit;
    ++biased;
  } else {
    significand = static_cast<uint64_t>(scaled);
    if (biased < 1) biased = significand >= kIntegerBit ? 1 : 0;
  }
  if (biased >= kMaxExponent)
    return SoftExtended::FromBits(sign | kMaxExponent, kIntegerBit);
  return SoftExtended::FromBits(static_cast<uint16_t>(sign | biased),
                                significand);
}

#else

long double LongDoubleOfExtended(Extended x) { return x; }
Extended ExtendedOfLongDouble(long double x) { return x; }

#endif
