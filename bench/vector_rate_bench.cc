// How close the AVX2 row update runs to the processor: its rate of vector
// operations against the peak rate of 256-bit floating-point operations,
// measured in the same process by independent chains of FMA and add
// instructions, enough of them to keep every pipe busy. The kernel updates
// rows of a system of 1000 unknowns that stay in the caches, so the figure
// is the kernel's own, not the memory's.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/bench_util.h"
#include "core/row_update.h"
#include "tools/equation_file.h"

namespace {

#define BENCH_AVX2 __attribute__((target("avx2,fma"), noinline))

// Vector instructions per four elements in the AVX2 update's main loop for
// a pivot row whose elements are all within range, loads and stores left
// out: 3 for the quotient's parts, 6 for the exact sum, 1 for its low part,
// 3 for the magnitude m, 4 for the window's ends, 3 for the two tests and
// their conjunction, 1 to gather the lanes.
constexpr double kAvx2OpsPerBlock = 21;

// `turns` turns of twelve independent chains, six of FMAs and six of adds.
// Returns their sum, so that none of the work can be left out.
BENCH_AVX2 double PeakChains256(int64_t turns) {
  const __m256d factor = _mm256_set1_pd(1 - 0x1p-40);
  const __m256d term = _mm256_set1_pd(0x1p-30);
  __m256d products[6], sums[6];
  // Unrolled, so that the chains live in registers.
#pragma GCC unroll 6
  for (int i = 0; i < 6; ++i) {
    products[i] = _mm256_set1_pd(i + 1);
    sums[i] = _mm256_set1_pd(i + 1);
  }
  for (int64_t turn = 0; turn < turns; ++turn) {
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) {
      products[i] = _mm256_fmadd_pd(products[i], factor, term);
      sums[i] = _mm256_add_pd(sums[i], term);
    }
  }
  __m256d total = _mm256_setzero_pd();
#pragma GCC unroll 6
  for (int i = 0; i < 6; ++i)
    total = _mm256_add_pd(total, _mm256_add_pd(products[i], sums[i]));
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, total);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

void BM_Avx2KernelAgainstPeak(benchmark::State& state) {
  if (!Avx2FmaUsable()) {
    state.SkipWithError("AVX2 and FMA are not usable here");
    return;
  }
  constexpr int32_t kCount = 1000;
  constexpr int kRows = 8;
  constexpr int kPasses = 400;
  equation_file::Random random(42);
  auto value = [&] {
    return static_cast<double>(random.Next() >> 11) * 0x1p-52 - 1;
  };
  std::vector<double> pivot_row(kCount);
  std::vector<std::vector<double>> rows(kRows, std::vector<double>(kCount));
  for (double& element : pivot_row) element = value();
  for (auto& row : rows)
    for (double& element : row) element = value();
  const PivotStep step(0.75, pivot_row.data(), kCount);

  // Passes alternate the factor's sign, so the rows keep their size.
  auto run_kernel = [&] {
    const double start = bench::Now();
    for (int pass = 0; pass < kPasses; ++pass)
      for (auto& row : rows)
        UpdateRowAvx2(row.data(), pivot_row.data(), kCount,
                      (pass & 1) ? -0.3 : 0.3, step);
    const double elapsed = bench::Now() - start;
    benchmark::DoNotOptimize(rows[0][0]);
    return elapsed;
  };
  constexpr int64_t kTurns = 4000000;
  auto run_peak = [&] {
    const double start = bench::Now();
    const double sum = PeakChains256(kTurns);
    const double elapsed = bench::Now() - start;
    benchmark::DoNotOptimize(sum);
    return elapsed;
  };
  const bench::PairedTimes times =
      bench::TimePaired(state, run_kernel, run_peak);

  const double kernel_ops =
      kAvx2OpsPerBlock * (kCount / 4) * kRows * static_cast<double>(kPasses);
  const double peak_ops = 12.0 * kTurns;
  // The fastest time of each side: both are pure computation on cached
  // data, so anything slower is the machine being shared.
  const double kernel_rate =
      kernel_ops /
      *std::min_element(times.program.begin(), times.program.end());
  const double peak_rate = peak_ops / *std::min_element(times.reference.begin(),
                                                        times.reference.end());
  state.counters["kernel_Gops"] = kernel_rate * 1e-9;
  state.counters["peak_Gops"] = peak_rate * 1e-9;
  state.counters["fraction"] = kernel_rate / peak_rate;
}

BENCHMARK(BM_Avx2KernelAgainstPeak)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
