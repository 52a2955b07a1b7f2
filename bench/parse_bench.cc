// Reading an equation file's fields the program's way (LoadLines and
// ReadSystem, into a new system) against the plainest C way: the file read
// into one buffer and glibc strtod run along it, stepping over the commas.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"

namespace {

struct Totals {
  int64_t fields = 0;
  double sum = 0;
};

// Every number field of the file at `path`, the way a run reads them.
Totals ParseAsARunDoes(const std::string& path) {
  Totals totals;
  int32_t n = 0;
  totals.sum = bench::ReadSystemAsARunDoes(path, &n);
  totals.fields = int64_t{n} * (n + 1);
  return totals;
}

// The same fields by strtod over the whole file in one buffer.
Totals ParseWithStrtod(const std::string& path) {
  Totals totals;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) std::abort();
  const size_t length = static_cast<size_t>(status.st_size);
  std::unique_ptr<char[]> buffer(new char[length + 1]);
  if (read(fd, buffer.get(), length) != static_cast<ssize_t>(length))
    std::abort();
  close(fd);
  buffer[length] = '\0';

  char* p = buffer.get();
  const long n = std::strtol(p, &p, 10);
  p = std::strchr(p, '\n') + 1;
  for (long line = 0; line < n; ++line) {
    for (long j = 0; j <= n; ++j) {
      char* end;
      totals.sum += std::strtod(p, &end);
      if (end == p) std::abort();
      ++totals.fields;
      p = end + 1;  // the comma, or the line feed after the last field
    }
  }
  return totals;
}

void BM_ParseFields(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& path = bench::EquationFile(n);
  const double megabytes = static_cast<double>(bench::FileSize(path)) / 1e6;

  Totals ours_totals, strtod_totals;
  auto run_ours = [&] {
    const double start = bench::Now();
    ours_totals = ParseAsARunDoes(path);
    return bench::Now() - start;
  };
  auto run_strtod = [&] {
    const double start = bench::Now();
    strtod_totals = ParseWithStrtod(path);
    return bench::Now() - start;
  };
  const bench::PairedTimes times =
      bench::TimePaired(state, run_ours, run_strtod);
  if (ours_totals.fields != strtod_totals.fields ||
      ours_totals.fields != int64_t{n} * (n + 1)) {
    state.SkipWithError("the two readings disagree on the fields");
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(megabytes * 1e6) *
                          state.iterations());
  state.counters["MB/s"] = megabytes / bench::Median(times.program);
  state.counters["strtod_MB/s"] = megabytes / bench::Median(times.reference);
  state.counters["ratio"] = bench::Median(times.ratios);
}

BENCHMARK(BM_ParseFields)
    ->ArgName("n")
    ->Arg(200)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFields)
    ->ArgName("n")
    ->Arg(1000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
