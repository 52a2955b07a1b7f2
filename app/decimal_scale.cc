#include "app/decimal_scale.h"

using decimal_scale_internal::kPow10FiveTwelves;
using decimal_scale_internal::kPow10ThirtyTwos;
using decimal_scale_internal::kPow10Units;

Extended ScaleByPowerOfTen(Extended v, int k) {
  if (k == 0) return v;
  if (k > -32 && k < 32) return ScaleBySmallPowerOfTen(v, k);
  if (k <= -5120) return Extended();
  // m = |k| computed without overflow for INT_MIN (already excluded above).
  const unsigned m =
      k > 0 ? static_cast<unsigned>(k) : 0u - static_cast<unsigned>(k);
  const unsigned units = m % 32;
  const unsigned thirty_twos = (m / 32) % 16;
  unsigned five_twelves = m / 512;
  if (k > 0) {
    v *= kPow10Units[units];
    if (thirty_twos != 0) v *= kPow10ThirtyTwos[thirty_twos];
    // Only positive k of 5120 and more need more than the largest factor;
    // they are applied in steps of 10^4608, the last step taking the rest.
    while (five_twelves > 9) {
      v *= kPow10FiveTwelves[9];
      five_twelves -= 9;
    }
    if (five_twelves != 0) v *= kPow10FiveTwelves[five_twelves];
  } else {
    v /= kPow10Units[units];
    if (thirty_twos != 0) v /= kPow10ThirtyTwos[thirty_twos];
    if (five_twelves != 0) v /= kPow10FiveTwelves[five_twelves];
  }
  return v;
}
