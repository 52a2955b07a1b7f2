// The double of a number of at most 19 decimal digits, N * 10^k, found with
// integer arithmetic alone, bit for bit as the extended rule of the text
// rules finds it.
#ifndef CALC_MATRIX_APP_SHORT_NUMBER_SCALING_H_
#define CALC_MATRIX_APP_SHORT_NUMBER_SCALING_H_

#include <cstdint>

// The extended rule: N converted to the extended format (exact below
// 2^64), multiplied by 10^k (k >= 0) or divided by 10^-k (k < 0) with one
// rounding to a 64-bit significand, negated when `negative`, and rounded to
// the nearest double, both roundings to nearest with ties to even.
//
// Covers -27 <= k <= 27, where 10^|k| is exact in the extended format and
// the scaling is that one operation. Returns false, leaving `value`
// unchanged, outside that range, and in the rare division whose 64-bit
// rounding lies too close to call with 192 bits of the quotient: the caller
// then takes the extended rule itself.
bool ScaleShortNumber(uint64_t digits, int k, bool negative, double& value);

#endif  // CALC_MATRIX_APP_SHORT_NUMBER_SCALING_H_
