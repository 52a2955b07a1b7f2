// Helpers shared by the benchmarks: medians, a clock, generated equation
// files and child processes.
#ifndef CALC_MATRIX_BENCH_BENCH_UTIL_H_
#define CALC_MATRIX_BENCH_BENCH_UTIL_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Monotonic time in seconds.
double Now();

// The calling thread's processor time in seconds: on a shared machine,
// what a computation took without the time it waited for the processor.
double ThreadSeconds();

// The median of `values` (the mean of the middle two for an even count);
// 0 for none.
double Median(std::vector<double> values);

// Times of the program's code and of its reference, one pair per iteration
// of `state`, and the ratio of each pair.
struct PairedTimes {
  std::vector<double> program;
  std::vector<double> reference;
  std::vector<double> ratios;
};

// Runs both sides once per iteration, alternating which goes first so that
// neither always meets a warm (or a disturbed) machine; each side returns
// its time in seconds, or a negative value when it failed, which ends the
// benchmark with an error. The program's time is the iteration's time.
PairedTimes TimePaired(benchmark::State& state,
                       const std::function<double()>& run_program,
                       const std::function<double()>& run_reference);

// Reports the medians of `times` and of each side's minor page faults as
// the counters ms, reference_ms, faults, reference_faults and ratio.
void ReportTimesAndFaults(benchmark::State& state, const PairedTimes& times,
                          std::vector<double> faults,
                          std::vector<double> reference_faults);

// The path of the generated equation file for n unknowns (seed 1), written
// once per process into a private directory that is removed at exit.
const std::string& EquationFile(int n);

// Size of the file at `path` in bytes, or -1.
int64_t FileSize(const std::string& path);

// Runs `argv` (argv[0] is the program's path) as a child process with
// standard output sent to `stdout_path` (created or truncated) and waits
// for it. Returns the wall time from the start to the reaped end, or a
// negative value if the child could not be started or did not exit with
// status 0. When `minor_faults` is given, it receives the child's minor
// page faults.
double RunChild(const std::vector<std::string>& argv,
                const std::string& stdout_path = "/dev/null",
                long* minor_faults = nullptr);

// Reads the equation file at `path` as a run reads it (LoadLines, then
// ReadSystem) into a new system, and returns the sum of its diagonal and
// its right-hand sides: a check of the reading that costs no second pass
// over the elements. Aborts
// when the file holds no complete system. Sets `n`, when given, to the
// system's number of unknowns.
double ReadSystemAsARunDoes(const std::string& path, int32_t* n = nullptr);

// Number of line feeds in the file at `path`.
int64_t CountLines(const std::string& path);

// A scratch file path in the private directory.
std::string ScratchPath(const std::string& name);

}  // namespace bench

#endif  // CALC_MATRIX_BENCH_BENCH_UTIL_H_
