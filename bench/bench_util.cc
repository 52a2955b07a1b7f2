/*
 * Gives the benchmarks their input files, clocks, child runs and paired timings. Generated inputs
 * and scratch paths come from one ScratchDir, built at first use and emptied when static objects
 * are destroyed. RunChild reports failure as a negative time, the form in which TimePaired expects
 * it from either side; TimePaired's result then goes to ReportTimesAndFaults, which reduces it to
 * medians. Failures in preparing files throw instead.
 */
#include "bench/bench_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <utility>

#include "app/line_reader.h"
#include "app/string_list.h"
#include "app/system_reader.h"
#include "core/Matrix.h"
#include "tests/support/equation_file.h"

extern char** environ;

namespace bench {
namespace {

// The private directory and the files written into it, removed when the
// process ends normally.
class ScratchDir {
 public:
  ScratchDir() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/calc_matrix_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      throw std::runtime_error("cannot create a scratch directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    // The files go first, since rmdir removes only an empty directory. Unlinking a path that was
    // handed out but never created fails without effect.
    for (const std::string& file : files_) unlink(file.c_str());
    rmdir(path_.c_str());
  }
  // Creates nothing: the path is recorded before the caller writes to it, so even a partly written
  // file is removed.
  std::string File(const std::string& name) {
    std::string file = path_ + "/" + name;
    files_.push_back(file);
    return file;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

ScratchDir& Scratch() {
  static ScratchDir dir;
  return dir;
}

}  // namespace

double Now() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * now.tv_nsec;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  // Leaves nothing larger than values[middle] before it, so the lower middle value is the maximum
  // of that part. For {4, 1, 3, 2}, middle is 2, upper is 3, lower is 2 and the result 2.5.
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  if (values.size() % 2 != 0) return values[middle];
  const double upper = values[middle];
  const double lower =
      *std::max_element(values.begin(), values.begin() + middle);
  return (lower + upper) / 2;
}

const std::string& EquationFile(int n) {
  static std::map<int, std::string> files;
  auto found = files.find(n);
  if (found != files.end()) return found->second;
  const std::string path =
      Scratch().File("system_" + std::to_string(n) + ".txt");
  const std::string text = equation_file::EquationFileText(n, 1);
  FILE* out = std::fopen(path.c_str(), "wb");
  // The fclose result counts too, because buffered bytes may be written only then.
  if (out == nullptr ||
      std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0)
    throw std::runtime_error("cannot write " + path);
  // References to std::map elements survive later insertions, so paths returned earlier stay
  // valid.
  return files.emplace(n, path).first->second;
}

std::string ScratchPath(const std::string& name) {
  return Scratch().File(name);
}

int64_t FileSize(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

double RunChild(const std::vector<std::string>& argv,
                const std::string& stdout_path, long* minor_faults) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the arguments by this null pointer.
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Taken before the spawn, so the time includes creating the process.
  const double start = Now();
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status;
  rusage usage;
  // wait4 gives the usage of this child alone, not a total over children. A wait interrupted by a
  // signal is repeated.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return -1;
  }
  const double elapsed = Now() - start;
  if (minor_faults != nullptr) *minor_faults = usage.ru_minflt;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

int64_t CountLines(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return -1;
  int64_t count = 0;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    count += std::count(buffer, buffer + got, '\n');
  std::fclose(in);
  return count;
}

PairedTimes TimePaired(benchmark::State& state,
                       const std::function<double()>& run_program,
                       const std::function<double()>& run_reference) {
  PairedTimes times;
  for (auto _ : state) {
    double program, reference;
    // The count of finished pairs sets the order: the program goes first at 0, 2, 4, the reference
    // at 1, 3, 5.
    if (times.program.size() % 2 == 0) {
      program = run_program();
      reference = run_reference();
    } else {
      reference = run_reference();
      program = run_program();
    }
    // Tested before anything is stored, so the three vectors keep equal lengths.
    if (program < 0 || reference < 0) {
      state.SkipWithError("a measured run failed");
      break;
    }
    state.SetIterationTime(program);
    times.program.push_back(program);
    times.reference.push_back(reference);
    times.ratios.push_back(program / reference);
  }
  return times;
}

void ReportTimesAndFaults(benchmark::State& state, const PairedTimes& times,
                          std::vector<double> faults,
                          std::vector<double> reference_faults) {
  state.counters["ms"] = Median(times.program) * 1e3;
  state.counters["reference_ms"] = Median(times.reference) * 1e3;
  state.counters["faults"] = Median(std::move(faults));
  state.counters["reference_faults"] = Median(std::move(reference_faults));
  // The median of the pairs' ratios, not the ratio of the medians: times 2, 9, 4 against 1, 3, 4
  // give ratios 2, 3, 1 and so 2, where the medians would give 4/3.
  state.counters["ratio"] = Median(times.ratios);
}

double ReadSystemAsARunDoes(const std::string& path, int32_t* n) {
  TStringList lines;
  LoadLines(path, lines);
  TStringList fields;
  const SystemReading reading = ReadSystem(lines, fields);
  // Any sum, even a negative one, can be a valid result, so no return value is free to signal
  // failure.
  if (reading.problem != SystemProblem::kNone) std::abort();
  const TSimultaneousEquations& system = *reading.system;
  double sum = 0;
  for (int32_t i = 0; i < system.FCount; ++i)
    sum += system.FMatrix->FData[i][i] + system.FVector->FData[i];
  if (n != nullptr) *n = system.FCount;
  return sum;
}

}  // namespace bench
