// Eliminate against the same elimination written as a bare loop over plain
// arrays: identical pivoting and x87 arithmetic, none of the checks the
// program makes (overflow at the store, interruption). The ratio of the two
// times is the cost of those checks and of the program's data layout.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bare_elimination.h"
#include "bench/bench_util.h"
#include "bench/vector_peak.h"
#include "core/Matrix.h"
#include "core/elimination_internal.h"
#include "core/row_update.h"
#include "core/row_update_internal.h"
#include "tests/support/equation_file.h"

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

// The vector update `choice` names, with the element updates it is handed
// counted.
RowUpdate counted_update = nullptr;
int64_t updated_elements = 0;
void CountElements(double* row, const double* pivot_row, int32_t count,
                   double factor, const PivotStep& step) {
  updated_elements += count;
  counted_update(row, pivot_row, count, factor, step);
}

// The whole elimination by one vector update, in the blocks of steps
// Eliminate takes, against the processor's peak rate of that update's
// vector width measured in the same iteration: the fraction of the peak
// reached over the whole elimination, were every element update done by
// the main loop at its count of operations (pivot search, panel steps,
// short rows in the x87 unit and elements redone included), and beside it
// kernel_fraction, the update's own on cached rows of 1000 elements
// (BM_RowUpdateKernel), in the same iterations. Bits compared with the x87
// loop. The elimination is timed in processor time, which a shared machine
// disturbs less than the time on the clock. n = 1000 and 2000, four iterations
// each.
void PeakFractionSizes(benchmark::internal::Benchmark* registered) {
  registered->ArgName("n")
      ->Arg(1000)
      ->Arg(2000)
      ->Iterations(4)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

template <RowUpdateChoice kChoice>
void BM_EliminateFractionOfPeak(benchmark::State& state) {
  const bool avx512 = kChoice == RowUpdateChoice::kAvx512;
  if (!Usable(kChoice)) {
    state.SkipWithError("update not usable here");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const int cols = n + 1;
  const std::vector<double> source = RandomAugmented(n);
  const size_t row_bytes = sizeof(double) * static_cast<size_t>(cols);
  TMatrix matrix(n, cols), x87_matrix(n, cols);
  const int32_t block_steps = EliminationBlockSteps(n, cols);
  const RowUpdates updates = RowUpdatesFor(kChoice);
  const RowUpdate update = updates.one;
  auto load = [&](TMatrix& target) {
    for (int i = 0; i < n; ++i)
      std::memcpy(target.FData[i], &source[static_cast<size_t>(i) * cols],
                  row_bytes);
  };

  load(matrix);
  counted_update = update;
  updated_elements = 0;
  EliminateWith(matrix, CountElements, block_steps);
  const double lanes = avx512 ? 8 : 4;
  const double ops = static_cast<double>(updated_elements) / lanes *
                     (avx512 ? bench::kRowUpdateOpsPerBlock
                             : bench::kAvx2RowUpdateOpsPerBlock);
  load(x87_matrix);
  EliminateWith(x87_matrix, UpdateRowScalar, block_steps);

  bench::KernelRows kernel_rows(1000);
  const double kernel_ops = kernel_rows.Elements() / lanes *
                            (avx512 ? bench::kRowUpdateOpsPerBlock
                                    : bench::kAvx2RowUpdateOpsPerBlock);
  std::vector<double> fractions, kernel_fractions, times;
  for (auto _ : state) {
    const double peak = avx512 ? bench::PeakVectorOpsPerSecond(1 << 18)
                               : bench::PeakVectorOpsPerSecond256(1 << 18);
    kernel_fractions.push_back(kernel_ops / kernel_rows.Run(update) / peak);
    load(matrix);
    const double start = bench::ThreadSeconds();
    benchmark::DoNotOptimize(EliminateWith(matrix, updates, block_steps));
    const double elapsed = bench::ThreadSeconds() - start;
    state.SetIterationTime(elapsed);
    times.push_back(elapsed);
    fractions.push_back(ops / elapsed / peak);
  }
  for (int i = 0; i < n; ++i) {
    if (std::memcmp(matrix.FData[i], x87_matrix.FData[i], row_bytes) != 0) {
      state.SkipWithError("the update and the scalar loop disagree");
      return;
    }
  }
  state.counters["ms"] = bench::Median(times) * 1e3;
  state.counters["fraction"] = bench::Median(fractions);
  state.counters["kernel_fraction"] = bench::Median(kernel_fractions);
}

BENCHMARK_TEMPLATE(BM_EliminateFractionOfPeak, RowUpdateChoice::kAvx512)
    ->Name("BM_EliminateFractionOfPeak/avx512")
    ->Apply(PeakFractionSizes);
BENCHMARK_TEMPLATE(BM_EliminateFractionOfPeak, RowUpdateChoice::kAvx2)
    ->Name("BM_EliminateFractionOfPeak/avx2")
    ->Apply(PeakFractionSizes);

// A diagonally dominant n x (n + 1) augmented matrix whose other elements
// are U(-1, 1) * 10^U(-250, 250): products and quotients far outside the
// vector updates' proven ranges.
std::vector<double> SpreadAugmented(int n) {
  equation_file::Random random(43);
  auto draw = [&] {
    const double unit =
        std::ldexp(static_cast<double>(random.Next() >> 11), -52) - 1;
    const double exponent =
        std::ldexp(static_cast<double>(random.Next() >> 11), -53) * 500 - 250;
    return unit * std::pow(10.0, exponent);
  };
  const int cols = n + 1;
  std::vector<double> values(static_cast<size_t>(n) * cols);
  for (int i = 0; i < n; ++i) {
    double* row = &values[static_cast<size_t>(i) * cols];
    double sum = 0;
    for (int j = 0; j < cols; ++j) {
      if (j == i) continue;
      row[j] = draw();
      if (j < n) sum += std::fabs(row[j]);
    }
    row[i] = 2 * sum + 1;
  }
  return values;
}

// Each vector update against the scalar loop on the spread matrix, in the
// blocks of steps Eliminate takes, the three timed in turn in every
// iteration in processor time, bits compared: ratios above 1 are a vector
// update slower than the loop it stands in for.
void BM_EliminateSpread(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int cols = n + 1;
  const std::vector<double> source = SpreadAugmented(n);
  const size_t row_bytes = sizeof(double) * static_cast<size_t>(cols);
  const int32_t block_steps = EliminationBlockSteps(n, cols);
  struct Side {
    const char* name;
    RowUpdateChoice choice;
    std::vector<double> times;
    std::unique_ptr<TMatrix> matrix;
  };
  std::vector<Side> sides;
  for (RowUpdateChoice choice :
       {RowUpdateChoice::kScalar, RowUpdateChoice::kAvx512,
        RowUpdateChoice::kAvx2})
    if (Usable(choice))
      sides.push_back({choice == RowUpdateChoice::kScalar   ? "x87"
                       : choice == RowUpdateChoice::kAvx512 ? "avx512"
                                                            : "avx2",
                       choice,
                       {},
                       std::make_unique<TMatrix>(n, cols)});
  int turn = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < sides.size(); ++k) {
      Side& side = sides[(k + turn) % sides.size()];
      for (int i = 0; i < n; ++i)
        std::memcpy(side.matrix->FData[i],
                    &source[static_cast<size_t>(i) * cols], row_bytes);
      const double start = bench::ThreadSeconds();
      benchmark::DoNotOptimize(
          EliminateWith(*side.matrix, RowUpdatesFor(side.choice), block_steps));
      side.times.push_back(bench::ThreadSeconds() - start);
    }
    state.SetIterationTime(sides[0].times.back());
    ++turn;
  }
  for (const Side& side : sides) {
    for (int i = 0; i < n; ++i) {
      if (std::memcmp(side.matrix->FData[i], sides[0].matrix->FData[i],
                      row_bytes) != 0) {
        state.SkipWithError("a vector update and the scalar loop disagree");
        return;
      }
    }
    state.counters[std::string(side.name) + "_ms"] =
        bench::Median(side.times) * 1e3;
    if (&side != &sides[0]) {
      std::vector<double> ratios;
      for (size_t i = 0; i < side.times.size(); ++i)
        ratios.push_back(side.times[i] / sides[0].times[i]);
      state.counters[std::string(side.name) + "_ratio"] = bench::Median(ratios);
    }
  }
}

BENCHMARK(BM_EliminateSpread)
    ->ArgName("n")
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(10)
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
