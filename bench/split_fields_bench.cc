// The field splitter's portable path (eight bytes at a time in 64-bit
// integers, what aarch64 runs) against the SSE2 one, over the lines of a
// generated equation file, and the same for the fixed-point reader's
// blocks of sixteen digits. Processor time, so that a shared machine
// disturbs the ratio less.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/digit_blocks.h"
#include "app/field_splitter.h"
#include "app/field_splitter_internal.h"
#include "app/string_list.h"
#include "bench/bench_util.h"

namespace {

#if defined(__SSE2__)
std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void BM_SplitFieldsSwarAgainstSse2(benchmark::State& state) {
  const std::vector<std::string> lines =
      LinesOf(bench::EquationFile(static_cast<int>(state.range(0))));
  TStringList fields;
  int64_t total = 0;
  auto run = [&](void (*split)(std::string_view, TStringList&, int32_t)) {
    return [&, split] {
      const double start = bench::ThreadSeconds();
      for (const std::string& line : lines) {
        split(line, fields, INT32_MAX);
        total += fields.Count();
      }
      return bench::ThreadSeconds() - start;
    };
  };
  const bench::PairedTimes times =
      bench::TimePaired(state, run(SplitFieldsSwar), run(SplitFields));
  benchmark::DoNotOptimize(total);
  state.counters["ratio"] = bench::Median(times.ratios);
}
BENCHMARK(BM_SplitFieldsSwarAgainstSse2)
    ->ArgName("n")
    ->Arg(1000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SixteenDigitsSwarAgainstSse2(benchmark::State& state) {
  std::string digits;
  for (int i = 0; i < (1 << 22); ++i) digits += static_cast<char>('0' + i % 7);
  uint64_t sum = 0;
  auto run = [&](bool (*read)(const char*, uint64_t&)) {
    return [&, read] {
      const double start = bench::ThreadSeconds();
      uint64_t value = 0;
      for (size_t at = 0; at + 16 <= digits.size(); at += 16) {
        read(digits.data() + at, value);
        sum += value;
      }
      return bench::ThreadSeconds() - start;
    };
  };
  const bench::PairedTimes times = bench::TimePaired(
      state, run(SixteenDigitValueSwar<>), run(SixteenDigitValue));
  benchmark::DoNotOptimize(sum);
  state.counters["ratio"] = bench::Median(times.ratios);
}
BENCHMARK(BM_SixteenDigitsSwarAgainstSse2)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
