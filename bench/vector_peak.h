// The processor's peak rate of 512-bit floating-point operations, measured
// in the calling process, against which the vector row update's rate is
// judged.
#ifndef CALC_MATRIX_BENCH_VECTOR_PEAK_H_
#define CALC_MATRIX_BENCH_VECTOR_PEAK_H_

#include <cstdint>

namespace bench {

// Operations per second of `turns` turns of a loop of independent chains of
// 512-bit fused multiply-adds and additions, enough chains to keep every
// pipe that executes them busy. Callable only where Avx512Usable() holds.
double PeakVectorOpsPerSecond(int64_t turns);

// The 512-bit operations the vector row update spends on eight elements
// that its main loop settles (arithmetic, range selections and compares;
// loads and stores and mask moves not counted), when every element of the
// pivot row is known to be safe: after and before its rework for speed.
inline constexpr int kRowUpdateOpsPerBlock = 15;
inline constexpr int kRowUpdateOpsPerBlockBefore = 16;

}  // namespace bench

#endif  // CALC_MATRIX_BENCH_VECTOR_PEAK_H_
