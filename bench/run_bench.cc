// Whole runs of calc_matrix as separate processes: the wall time from spawn
// to exit, against a program that only copies the file to its output, and
// the peak resident memory against the budget
//   16 n^2 bytes (the system and the working matrix) + file size (the
//   file's bytes, which the lines and fields are views into) + 8 MiB (the
//   process itself).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_util.h"

namespace {

constexpr char kPrintFile[] = PRINT_FILE_BINARY;
constexpr char kMeasureRun[] = MEASURE_RUN_BINARY;
constexpr char kReferenceRun[] = REFERENCE_RUN_BINARY;

// The program under test: the one built alongside, or another build of it
// named by CALC_MATRIX_UNDER_TEST (to compare builds in one sitting).
const std::string kCalcMatrix = [] {
  const char* other = std::getenv("CALC_MATRIX_UNDER_TEST");
  return std::string(other != nullptr && *other != '\0' ? other
                                                        : CALC_MATRIX_BINARY);
}();

// One run with the output kept, to make sure the timed runs solve the
// system rather than stop at a message: n lines must come out.
bool SolvesTheSystem(int n, const std::string& path) {
  const std::string output = bench::ScratchPath("output_" + std::to_string(n));
  return bench::RunChild({kCalcMatrix, path}, output) >= 0 &&
         bench::CountLines(output) == n;
}

void BM_WholeRun(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& path = bench::EquationFile(n);
  if (!SolvesTheSystem(n, path)) {
    state.SkipWithError("calc_matrix did not print the solution");
    return;
  }
  const bench::PairedTimes times = bench::TimePaired(
      state,
      [&] {
        return bench::RunChild({kCalcMatrix, path});
      },
      [&] {
        return bench::RunChild({kPrintFile, path});
      });
  state.counters["median_ms"] = bench::Median(times.program) * 1e3;
  state.counters["print_file_ms"] = bench::Median(times.reference) * 1e3;
  state.counters["ratio"] = bench::Median(times.ratios);
}

BENCHMARK(BM_WholeRun)
    ->ArgName("n")
    ->Arg(10)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun)
    ->ArgName("n")
    ->Arg(100)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun)
    ->ArgName("n")
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Whole runs against the floor of a solver: the plain reader and the bare
// x87 elimination in one small program (bench/reference_run.cc), each side
// with its minor page faults.
void BM_WholeRunVsReference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& path = bench::EquationFile(n);
  if (!SolvesTheSystem(n, path)) {
    state.SkipWithError("calc_matrix did not print the solution");
    return;
  }
  std::vector<double> faults, reference_faults;
  auto run = [&](const std::string& program, std::vector<double>& counts) {
    long minor_faults = 0;
    const double elapsed =
        bench::RunChild({program, path}, "/dev/null", &minor_faults);
    counts.push_back(static_cast<double>(minor_faults));
    return elapsed;
  };
  const bench::PairedTimes times = bench::TimePaired(
      state, [&] { return run(kCalcMatrix, faults); },
      [&] { return run(kReferenceRun, reference_faults); });
  bench::ReportTimesAndFaults(state, times, std::move(faults),
                              std::move(reference_faults));
}

BENCHMARK(BM_WholeRunVsReference)
    ->ArgName("n")
    ->Arg(10)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRunVsReference)
    ->ArgName("n")
    ->Arg(500)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRunVsReference)
    ->ArgName("n")
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRunVsReference)
    ->ArgName("n")
    ->Arg(2000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Peak resident memory of one run, in KiB, or -1.
long PeakKib(const std::string& path) {
  const std::string report = bench::ScratchPath("maxrss");
  if (bench::RunChild({kMeasureRun, kCalcMatrix, path}, report) < 0) return -1;
  long kib = -1;
  std::ifstream(report) >> kib;
  return kib;
}

void BM_PeakMemory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& path = bench::EquationFile(n);
  const double mib = 1024.0 * 1024.0;
  const double file_bytes = static_cast<double>(bench::FileSize(path));
  const double budget = 16.0 * n * n + file_bytes + 8 * mib;
  long peak_kib = 0;
  for (auto _ : state) {
    const double start = bench::Now();
    const long kib = PeakKib(path);
    state.SetIterationTime(bench::Now() - start);
    if (kib < 0) {
      state.SkipWithError("calc_matrix failed");
      return;
    }
    if (kib > peak_kib) peak_kib = kib;
  }
  const double peak = static_cast<double>(peak_kib) * 1024;
  state.counters["file_MiB"] = file_bytes / mib;
  state.counters["peak_MiB"] = peak / mib;
  state.counters["budget_MiB"] = budget / mib;
  state.counters["ratio"] = peak / budget;
}

BENCHMARK(BM_PeakMemory)
    ->ArgName("n")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
