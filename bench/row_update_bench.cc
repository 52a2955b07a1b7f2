// The AVX-512 row update alone, on rows that stay in the caches, against
// the processor's peak rate of 512-bit operations measured in the same
// iterations: the fraction of that peak the update's main loop reaches.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_util.h"
#include "bench/vector_peak.h"
#include "core/row_update.h"

namespace {

void BM_RowUpdateKernel(benchmark::State& state) {
  if (!Avx512Usable()) {
    state.SkipWithError("AVX-512F/DQ not usable here");
    return;
  }
  bench::KernelRows rows(static_cast<int>(state.range(0)));
  // The machine may be shared, and its load changes from one moment to the
  // next: each iteration takes the peak and the update back to back, and
  // its fraction is of that iteration's peak.
  const double ops = rows.Elements() / 8 * bench::kRowUpdateOpsPerBlock;
  std::vector<double> peaks, fractions;
  for (auto _ : state) {
    const double peak = bench::PeakVectorOpsPerSecond(1 << 18);
    const double elapsed = rows.Run(UpdateRowAvx512);
    state.SetIterationTime(elapsed);
    peaks.push_back(peak);
    fractions.push_back(ops / elapsed / peak);
  }
  state.counters["peak_Gops"] = bench::Median(peaks) * 1e-9;
  state.counters["fraction"] = bench::Median(fractions);
}

// The AVX2 row update on the same rows, against the peak rate of 256-bit
// operations taken in the same iterations.
void BM_Avx2RowUpdateKernel(benchmark::State& state) {
  if (!Avx2FmaUsable()) {
    state.SkipWithError("AVX2 and FMA not usable here");
    return;
  }
  bench::KernelRows rows(static_cast<int>(state.range(0)));
  const double ops = rows.Elements() / 4 * bench::kAvx2RowUpdateOpsPerBlock;
  std::vector<double> peaks, fractions;
  for (auto _ : state) {
    const double peak = bench::PeakVectorOpsPerSecond256(1 << 18);
    const double elapsed = rows.Run(UpdateRowAvx2);
    state.SetIterationTime(elapsed);
    peaks.push_back(peak);
    fractions.push_back(ops / elapsed / peak);
  }
  state.counters["peak_Gops"] = bench::Median(peaks) * 1e-9;
  state.counters["fraction"] = bench::Median(fractions);
}

// Rows of 100 to 1000 elements, 200 iterations each.
void KernelRowLengths(benchmark::internal::Benchmark* registered) {
  registered->ArgName("n")
      ->Arg(100)
      ->Arg(250)
      ->Arg(500)
      ->Arg(1000)
      ->Iterations(200)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RowUpdateKernel)->Apply(KernelRowLengths);
BENCHMARK(BM_Avx2RowUpdateKernel)->Apply(KernelRowLengths);

}  // namespace
