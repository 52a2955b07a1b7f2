// Scaling of extended values by powers of ten, shared by the reading of
// numbers and the printing of results so that both round alike.
#ifndef CALC_MATRIX_APP_DECIMAL_SCALE_H_
#define CALC_MATRIX_APP_DECIMAL_SCALE_H_

#include "core/extended.h"

// v scaled by 10^k in the extended format: for k > 0 multiplied, for k < 0
// divided, by 10^(m mod 32), then 10^(32 * ((m / 32) mod 16)), then
// 10^(512 * (m / 512)) with m = |k|, each factor being the extended value
// nearest to that power (exact up to 10^27) and each step rounded to
// nearest. For k <= -5120 the result is 0. For k >= 5120, beyond the
// largest factor 10^4608, that factor is applied as often as needed and
// then the rest.
Extended ScaleByPowerOfTen(Extended v, int k);

namespace decimal_scale_internal {
#include "app/pow10_table.inc"
}  // namespace decimal_scale_internal

// ScaleByPowerOfTen for -32 < k < 32, where it is one multiplication or
// division by 10^|k|. Inline, for the reading of every number.
inline Extended ScaleBySmallPowerOfTen(Extended v, int k) {
  using decimal_scale_internal::kPow10Units;
  return k >= 0 ? v * kPow10Units[k] : v / kPow10Units[-k];
}

#endif  // CALC_MATRIX_APP_DECIMAL_SCALE_H_
