// The program's input path (LoadLines and ReadSystem into a new system, as
// a run does it) against the plain reader (std::from_chars
// over the streamed file into a plain array), page faults included: each
// side obtains its memory afresh, and the minor faults of each are counted.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "bench/reference_reader.h"

namespace {

long MinorFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double ReadAsARunDoes(const std::string& path) {
  return bench::ReadSystemAsARunDoes(path);
}

double ReadPlain(const std::string& path) {
  bench::PlainSystem system;
  if (!system.Read(path)) std::abort();
  // The same check as the program's side.
  double sum = 0;
  for (int i = 0; i < system.n(); ++i)
    sum += system.row(i)[i] + system.row(i)[system.n()];
  return sum;
}

void BM_InputPath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& path = bench::EquationFile(n);
  double program_sum = 0, reference_sum = 0;
  std::vector<double> program_faults, reference_faults;
  // Each side's time and minor page faults.
  auto timed = [&](double (*read)(const std::string&), double& sum,
                   std::vector<double>& faults) {
    const long faults_before = MinorFaults();
    const double start = bench::Now();
    sum = read(path);
    const double elapsed = bench::Now() - start;
    faults.push_back(static_cast<double>(MinorFaults() - faults_before));
    return elapsed;
  };
  const bench::PairedTimes times = bench::TimePaired(
      state, [&] { return timed(ReadAsARunDoes, program_sum, program_faults); },
      [&] { return timed(ReadPlain, reference_sum, reference_faults); });
  // The plain reader's from_chars rounds to nearest; TryParseReal rounds in
  // extended precision first. Their sums agree closely, not to the bit.
  if (std::abs(program_sum - reference_sum) > 1e-9 * std::abs(reference_sum)) {
    state.SkipWithError("the two readers disagree on the values");
    return;
  }
  bench::ReportTimesAndFaults(state, times, std::move(program_faults),
                              std::move(reference_faults));
}

BENCHMARK(BM_InputPath)
    ->ArgName("n")
    ->Arg(200)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputPath)
    ->ArgName("n")
    ->Arg(1000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputPath)
    ->ArgName("n")
    ->Arg(2000)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
