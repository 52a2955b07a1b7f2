// The processor's peak rate of 512-bit and of 256-bit floating-point
// operations, measured in the calling process, against which the vector row
// updates' rates are judged, and the cached rows on which the updates'
// main loops are timed. All are timed in the thread's processor time,
// which a shared machine disturbs less than the time on the clock.
#ifndef CALC_MATRIX_BENCH_VECTOR_PEAK_H_
#define CALC_MATRIX_BENCH_VECTOR_PEAK_H_

#include <cstdint>
#include <vector>

#include "core/row_update.h"

namespace bench {

// Operations per second of `turns` turns of a loop of independent chains of
// 512-bit fused multiply-adds and additions, enough chains to keep every
// pipe that executes them busy. Callable only where Avx512Usable() holds.
double PeakVectorOpsPerSecond(int64_t turns);

// The same for 256-bit operations: fused multiply-adds and additions in as
// many chains as the sixteen AVX registers hold. Callable only where
// Avx2FmaUsable() holds.
double PeakVectorOpsPerSecond256(int64_t turns);

// Sixteen rows and a pivot row of n elements in [-1, 1), as in the
// elimination benchmarks, that stay in the caches; each pass updates every
// row once, with the factors' signs alternating from pass to pass so that
// the rows keep their magnitudes.
class KernelRows {
 public:
  static constexpr int kRows = 16;

  explicit KernelRows(int n);

  // Elements updated by one Run.
  double Elements() const { return static_cast<double>(passes_) * kRows * n_; }

  // The passes by `update`, timed in seconds of processor time.
  double Run(RowUpdate update);

 private:
  int n_;
  int passes_;
  std::vector<std::vector<double>> rows_;
  std::vector<double> pivot_row_, factors_;
  double pivot_;
};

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
