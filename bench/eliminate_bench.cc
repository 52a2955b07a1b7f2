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
#include "bench/row_update_before.h"
#include "bench/vector_peak.h"
#include "core/Matrix.h"
#include "core/row_update.h"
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

// The blocks of steps Eliminate takes for a matrix of this many bytes of
// elements, as it took them before the row update's rework.
int32_t BlockStepsBefore(size_t bytes) {
  return bytes > (size_t{16} << 20) ? 16 : bytes > (size_t{1} << 20) ? 4 : 1;
}

// The elements a row update hands to the vector arithmetic: rows of 32
// elements or more (RowUpdateFor(RowUpdateChoice::kAvx512)).
int64_t vector_elements = 0;
void CountVectorElements(double* row, const double* pivot_row, int32_t count,
                         double factor, const PivotStep& step) {
  if (count >= 32) vector_elements += count;
  static const RowUpdate avx512 = RowUpdateFor(RowUpdateChoice::kAvx512);
  avx512(row, pivot_row, count, factor, step);
}

// Eliminate against the same elimination with the row update as it stood
// before its rework ("before"), bits compared, and each against the peak
// rate of 512-bit operations measured in the same iteration: the fraction
// of it that the vector operations of the update's main loop reach over
// the whole elimination (pivot search, panel steps in the x87 unit and the
// elements redone included, so a lower bound of the loop's own fraction).
void BM_EliminateVsBefore(benchmark::State& state) {
  if (!Avx512Usable()) {
    state.SkipWithError("AVX-512F/DQ not usable here");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const int cols = n + 1;
  const std::vector<double> source = RandomAugmented(n);
  const size_t row_bytes = sizeof(double) * static_cast<size_t>(cols);
  TMatrix matrix(n, cols), before_matrix(n, cols);
  const int32_t block_steps = BlockStepsBefore(row_bytes * n);
  auto load = [&](TMatrix& target) {
    for (int i = 0; i < n; ++i)
      std::memcpy(target.FData[i], &source[static_cast<size_t>(i) * cols],
                  row_bytes);
  };

  load(matrix);
  vector_elements = 0;
  EliminateWith(matrix, CountVectorElements, block_steps);
  const double blocks = static_cast<double>(vector_elements) / 8;

  std::vector<double> fractions, before_fractions, ratios, after_times,
      before_times;
  for (auto _ : state) {
    const double peak = bench::PeakVectorOpsPerSecond(1 << 18);
    auto time = [&](TMatrix& target, auto&& eliminate) {
      load(target);
      const double start = bench::Now();
      benchmark::DoNotOptimize(eliminate(target));
      return bench::Now() - start;
    };
    auto after = [&] { return time(matrix, Eliminate); };
    auto before = [&] {
      return time(before_matrix, [&](TMatrix& target) {
        return EliminateWith(target, bench::UpdateRowByLengthBefore,
                             block_steps);
      });
    };
    double after_time, before_time;
    if (ratios.size() % 2 == 0) {
      after_time = after();
      before_time = before();
    } else {
      before_time = before();
      after_time = after();
    }
    state.SetIterationTime(after_time);
    after_times.push_back(after_time);
    before_times.push_back(before_time);
    ratios.push_back(after_time / before_time);
    fractions.push_back(blocks * bench::kRowUpdateOpsPerBlock / after_time /
                        peak);
    before_fractions.push_back(blocks * bench::kRowUpdateOpsPerBlockBefore /
                               before_time / peak);
  }
  for (int i = 0; i < n; ++i) {
    if (std::memcmp(matrix.FData[i], before_matrix.FData[i], row_bytes) != 0) {
      state.SkipWithError("Eliminate and the elimination before disagree");
      return;
    }
  }
  state.counters["ms"] = bench::Median(after_times) * 1e3;
  state.counters["before_ms"] = bench::Median(before_times) * 1e3;
  state.counters["ratio"] = bench::Median(ratios);
  state.counters["fraction"] = bench::Median(fractions);
  state.counters["before_fraction"] = bench::Median(before_fractions);
}

BENCHMARK(BM_EliminateVsBefore)
    ->ArgName("n")
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
