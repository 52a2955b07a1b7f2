// The processor's peak rate of 512-bit and of 256-bit floating-point
// operations, measured in the calling process, against which the vector row
// updates' rates are judged.
#ifndef CALC_MATRIX_BENCH_VECTOR_PEAK_H_
#define CALC_MATRIX_BENCH_VECTOR_PEAK_H_

#include <cstdint>

namespace bench {

// Operations per second of `turns` turns of a loop of independent chains of
// 512-bit fused multiply-adds and additions, enough chains to keep every
// pipe that executes them busy. Callable only where Avx512Usable() holds.
double PeakVectorOpsPerSecond(int64_t turns);

// The same for 256-bit operations: fused multiply-adds and additions in as
// many chains as the sixteen AVX registers hold. Callable only where
// Avx2FmaUsable() holds.
double PeakVectorOpsPerSecond256(int64_t turns);

// The 512-bit operations the vector row update spends on eight elements
// that its main loop settles (arithmetic, range selections and compares;
// loads and stores and mask moves not counted), when every element of the
// pivot row is known to be safe.
inline constexpr int kRowUpdateOpsPerBlock = 15;

// The 256-bit operations the AVX2 row update spends on four elements that
// its main loop settles, counted the same way and for the same pivot rows:
// 3 for the quotient's parts, 6 for the exact sum, 1 for its low part, 3
// for the window's scale, 4 for the window's ends, 2 for the test of the
// ends, 1 to gather the lanes.
inline constexpr int kAvx2RowUpdateOpsPerBlock = 20;

}  // namespace bench

#endif  // CALC_MATRIX_BENCH_VECTOR_PEAK_H_
