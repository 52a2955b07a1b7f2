#include "bench/vector_peak.h"

#include <immintrin.h>

#include <cmath>

#include "bench/bench_util.h"
#include "tests/support/equation_file.h"

// GCC 12's headers build the rounding variants on an undefined register
// value that its own analysis then reports; the value is never read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace bench {

__attribute__((target("avx512f"))) double PeakVectorOpsPerSecond(
    int64_t turns) {
  // Eight chains of each kind: at two operations a cycle and a latency of
  // four cycles, eight in flight fill two pipes; processors with separate
  // pipes for additions and for multiply-adds get eight of each. Each
  // operation depends only on its own chain's last one.
  constexpr int kRounding = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const __m512d scale = _mm512_set1_pd(0.75);
  const __m512d offset = _mm512_set1_pd(0.25);
  const __m512d increment = _mm512_set1_pd(0x1p-40);
#define CALC_MATRIX_CHAINS(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7)
#define CALC_MATRIX_START(i)                  \
  __m512d fused##i = _mm512_set1_pd(1.0 + i); \
  __m512d added##i = _mm512_set1_pd(2.0 + i);
#define CALC_MATRIX_TURN(i)                                             \
  fused##i = _mm512_fmadd_round_pd(fused##i, scale, offset, kRounding); \
  added##i = _mm512_add_round_pd(added##i, increment, kRounding);
#define CALC_MATRIX_SUM(i) \
  sum = _mm512_add_pd(sum, _mm512_add_pd(fused##i, added##i));
  CALC_MATRIX_CHAINS(CALC_MATRIX_START)
  const double start = ThreadSeconds();
  for (int64_t turn = 0; turn < turns; ++turn) {
    CALC_MATRIX_CHAINS(CALC_MATRIX_TURN)
  }
  const double elapsed = ThreadSeconds() - start;
  __m512d sum = _mm512_setzero_pd();
  CALC_MATRIX_CHAINS(CALC_MATRIX_SUM)
#undef CALC_MATRIX_SUM
#undef CALC_MATRIX_TURN
#undef CALC_MATRIX_START
#undef CALC_MATRIX_CHAINS
  benchmark::DoNotOptimize(sum);
  return 16.0 * static_cast<double>(turns) / elapsed;
}

__attribute__((target("avx2,fma"))) double PeakVectorOpsPerSecond256(
    int64_t turns) {
  // Six chains of each kind and the three constants fill the sixteen
  // registers; six in flight at a latency of four cycles keep one and a
  // half pipes busy per kind.
  const __m256d scale = _mm256_set1_pd(0.75);
  const __m256d offset = _mm256_set1_pd(0.25);
  const __m256d increment = _mm256_set1_pd(0x1p-40);
#define CALC_MATRIX_CHAINS(X) X(0) X(1) X(2) X(3) X(4) X(5)
#define CALC_MATRIX_START(i)                  \
  __m256d fused##i = _mm256_set1_pd(1.0 + i); \
  __m256d added##i = _mm256_set1_pd(2.0 + i);
#define CALC_MATRIX_TURN(i)                            \
  fused##i = _mm256_fmadd_pd(fused##i, scale, offset); \
  added##i = _mm256_add_pd(added##i, increment);
#define CALC_MATRIX_SUM(i) \
  sum = _mm256_add_pd(sum, _mm256_add_pd(fused##i, added##i));
  CALC_MATRIX_CHAINS(CALC_MATRIX_START)
  const double start = ThreadSeconds();
  for (int64_t turn = 0; turn < turns; ++turn) {
    CALC_MATRIX_CHAINS(CALC_MATRIX_TURN)
  }
  const double elapsed = ThreadSeconds() - start;
  __m256d sum = _mm256_setzero_pd();
  CALC_MATRIX_CHAINS(CALC_MATRIX_SUM)
#undef CALC_MATRIX_SUM
#undef CALC_MATRIX_TURN
#undef CALC_MATRIX_START
#undef CALC_MATRIX_CHAINS
  benchmark::DoNotOptimize(sum);
  return 12.0 * static_cast<double>(turns) / elapsed;
}

KernelRows::KernelRows(int n)
    : n_(n), passes_(200000 / n), rows_(kRows, std::vector<double>(n)) {
  equation_file::Random random(7);
  auto draw = [&] {
    return std::ldexp(static_cast<double>(random.Next() >> 11), -52) - 1;
  };
  for (auto& row : rows_)
    for (double& value : row) value = draw();
  pivot_row_.resize(n);
  for (double& value : pivot_row_) value = draw();
  factors_.resize(kRows);
  for (double& value : factors_) value = draw();
  pivot_ = 0.75 + draw() / 4;
}

double KernelRows::Run(RowUpdate update) {
  const PivotStep step(pivot_, pivot_row_.data(), n_);
  const double start = ThreadSeconds();
  for (int pass = 0; pass < passes_; ++pass)
    for (int r = 0; r < kRows; ++r)
      update(rows_[r].data(), pivot_row_.data(), n_,
             pass % 2 == 0 ? factors_[r] : -factors_[r], step);
  return ThreadSeconds() - start;
}

}  // namespace bench
