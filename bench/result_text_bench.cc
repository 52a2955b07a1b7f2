// ResultNumberText against snprintf("%.15g") on one million doubles. The
// snprintf side writes into a stack buffer and builds no string, so it is
// the harder of the two to beat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/result_text.h"
#include "bench/bench_util.h"
#include "tests/support/equation_file.h"

namespace {

constexpr int kValueCount = 1000000;

enum Spread {
  // Magnitudes spread evenly in log scale from 1e-3 to 1e3, as solutions
  // of the generated systems are.
  kTypical,
  // Any finite bit pattern: the whole exponent range, subnormals included.
  kFullRange,
};

std::vector<double> RandomValues(Spread spread) {
  equation_file::Random random(7);
  std::vector<double> values;
  values.reserve(kValueCount);
  while (values.size() < kValueCount) {
    double value;
    if (spread == kTypical) {
      const double unit =
          std::ldexp(static_cast<double>(random.Next() >> 11), -53);
      value = std::pow(10.0, 6 * unit - 3);
      if (random.Next() & 1) value = -value;
    } else {
      const uint64_t bits = random.Next();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    }
    values.push_back(value);
  }
  return values;
}

void BM_ResultNumberText(benchmark::State& state) {
  const std::vector<double> values =
      RandomValues(static_cast<Spread>(state.range(0)));
  auto run_ours = [&] {
    size_t bytes = 0;
    const double start = bench::Now();
    for (double value : values) bytes += ResultNumberText(value).size();
    const double elapsed = bench::Now() - start;
    benchmark::DoNotOptimize(bytes);
    return elapsed;
  };
  auto run_snprintf = [&] {
    size_t bytes = 0;
    char buffer[32];
    const double start = bench::Now();
    for (double value : values) {
      bytes += static_cast<size_t>(
          std::snprintf(buffer, sizeof buffer, "%.15g", value));
      benchmark::DoNotOptimize(buffer);
    }
    const double elapsed = bench::Now() - start;
    benchmark::DoNotOptimize(bytes);
    return elapsed;
  };

  const bench::PairedTimes times =
      bench::TimePaired(state, run_ours, run_snprintf);
  state.counters["ns/value"] = bench::Median(times.program) * 1e9 / kValueCount;
  state.counters["snprintf_ns/value"] =
      bench::Median(times.reference) * 1e9 / kValueCount;
  state.counters["ratio"] = bench::Median(times.ratios);
}

BENCHMARK(BM_ResultNumberText)
    ->ArgName("spread")  // 0: 1e-3 .. 1e3, 1: any finite double
    ->Arg(kTypical)
    ->Arg(kFullRange)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
