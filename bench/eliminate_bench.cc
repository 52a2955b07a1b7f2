// Eliminate against the same elimination written as a bare loop over plain
// arrays: identical pivoting and x87 arithmetic, none of the checks the
// program makes (overflow at the store, interruption). The ratio of the two
// times is the cost of those checks and of the program's data layout.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/bare_elimination.h"
#include "bench/bench_util.h"
#include "core/Matrix.h"
#include "tools/equation_file.h"

namespace {

using bench::ReferenceEliminate;

// A random n x (n + 1) augmented matrix with entries in [-1, 1), row-major.
// No diagonal dominance, so pivoting exchanges rows as it would on real
// data.
std::vector<double> RandomAugmented(int n) {
  equation_file::Random random(42);
  std::vector<double> values(static_cast<size_t>(n) * (n + 1));
  for (double& value : values)
    value = std::ldexp(static_cast<double>(random.Next() >> 11), -52) - 1;
  return values;
}

void BM_Eliminate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int cols = n + 1;
  const std::vector<double> source = RandomAugmented(n);
  const size_t row_bytes = sizeof(double) * static_cast<size_t>(cols);

  TMatrix matrix(n, cols);
  std::vector<double> plain(source.size());
  std::vector<double*> plain_rows(static_cast<size_t>(n));

  auto run_core = [&] {
    for (int i = 0; i < n; ++i)
      std::memcpy(matrix.FData[i], &source[static_cast<size_t>(i) * cols],
                  row_bytes);
    const double start = bench::Now();
    const bool solved = Eliminate(matrix);
    const double elapsed = bench::Now() - start;
    benchmark::DoNotOptimize(solved);
    return elapsed;
  };
  auto run_reference = [&] {
    std::memcpy(plain.data(), source.data(), sizeof(double) * source.size());
    for (int i = 0; i < n; ++i)
      plain_rows[i] = &plain[static_cast<size_t>(i) * cols];
    const double start = bench::Now();
    const bool solved = ReferenceEliminate(plain_rows.data(), n, cols);
    const double elapsed = bench::Now() - start;
    benchmark::DoNotOptimize(solved);
    return elapsed;
  };

  const bench::PairedTimes times =
      bench::TimePaired(state, run_core, run_reference);

  // Both must have produced the same bits, or the floor is not a floor.
  for (int i = 0; i < n; ++i) {
    if (std::memcmp(matrix.FData[i], plain_rows[i], row_bytes) != 0) {
      state.SkipWithError("Eliminate and the reference loop disagree");
      return;
    }
  }
  state.counters["core_ms"] = bench::Median(times.program) * 1e3;
  state.counters["ref_ms"] = bench::Median(times.reference) * 1e3;
  state.counters["ratio"] = bench::Median(times.ratios);
}

// Iterations are fixed per size (each does both eliminations) to keep the
// run short: n = 1000 takes about a second per elimination, n = 2000 eight.
#define ELIMINATE_BENCHMARK(size, iterations) \
  BENCHMARK(BM_Eliminate)                     \
      ->ArgName("n")                          \
      ->Arg(size)                             \
      ->Iterations(iterations)                \
      ->UseManualTime()                       \
      ->Unit(benchmark::kMillisecond)
ELIMINATE_BENCHMARK(200, 40);
ELIMINATE_BENCHMARK(500, 12);
ELIMINATE_BENCHMARK(1000, 6);
ELIMINATE_BENCHMARK(2000, 3);

}  // namespace
