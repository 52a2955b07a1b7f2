// The AVX-512 row update alone, on rows that stay in the caches, against
// its version before the rework for speed and against the processor's peak
// rate of 512-bit operations measured in the same iterations: the fraction
// of that peak the update's main loop reaches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_util.h"
#include "bench/row_update_before.h"
#include "bench/vector_peak.h"
#include "core/row_update.h"
#include "tools/equation_file.h"

namespace {

void BM_RowUpdateKernel(benchmark::State& state) {
  if (!Avx512Usable()) {
    state.SkipWithError("AVX-512F/DQ not usable here");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  // Sixteen rows and a pivot row with elements in [-1, 1), as in the
  // elimination benchmarks; each pass updates every row once, with the
  // factors' signs alternating from pass to pass so that the rows keep
  // their magnitudes.
  constexpr int kRows = 16;
  const int kPasses = 200000 / n;
  equation_file::Random random(7);
  auto draw = [&] {
    return std::ldexp(static_cast<double>(random.Next() >> 11), -52) - 1;
  };
  std::vector<std::vector<double>> rows(kRows, std::vector<double>(n));
  for (auto& row : rows)
    for (double& value : row) value = draw();
  std::vector<double> pivot_row(n), factors(kRows);
  for (double& value : pivot_row) value = draw();
  for (double& value : factors) value = draw();
  const PivotStep step(0.75 + draw() / 4, pivot_row.data(), n);

  auto run = [&](RowUpdate update) {
    const double start = bench::Now();
    for (int pass = 0; pass < kPasses; ++pass)
      for (int r = 0; r < kRows; ++r)
        update(rows[r].data(), pivot_row.data(), n,
               pass % 2 == 0 ? factors[r] : -factors[r], step);
    return bench::Now() - start;
  };
  // The machine may be shared, and its load changes from one moment to the
  // next: each iteration takes the peak and both updates back to back, and
  // its fractions are of that iteration's peak.
  const double ops = static_cast<double>(kPasses) * kRows * n / 8;
  std::vector<double> peaks, fractions, before_fractions, ratios;
  for (auto _ : state) {
    const double peak = bench::PeakVectorOpsPerSecond(1 << 18);
    double after, before;
    if (peaks.size() % 2 == 0) {
      after = run(UpdateRowAvx512);
      before = run(bench::UpdateRowAvx512Before);
    } else {
      before = run(bench::UpdateRowAvx512Before);
      after = run(UpdateRowAvx512);
    }
    state.SetIterationTime(after);
    peaks.push_back(peak);
    fractions.push_back(ops * bench::kRowUpdateOpsPerBlock / after / peak);
    before_fractions.push_back(ops * bench::kRowUpdateOpsPerBlockBefore /
                               before / peak);
    ratios.push_back(after / before);
  }
  state.counters["peak_Gops"] = bench::Median(peaks) * 1e-9;
  state.counters["fraction"] = bench::Median(fractions);
  state.counters["before_fraction"] = bench::Median(before_fractions);
  state.counters["ratio"] = bench::Median(ratios);
}

BENCHMARK(BM_RowUpdateKernel)
    ->ArgName("n")
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
