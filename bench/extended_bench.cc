// The software extended format against the x87 unit, per operation: each
// iteration runs one operation over the same operands in both, back to back,
// and reports the time per operation of each and their ratio (soft / x87).
// Operands are independent, so the figures are throughputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "core/soft_extended.h"
#include "tests/support/equation_file.h"

namespace {

constexpr int kCount = 4096;
constexpr int kPasses = 64;

enum Form { kAdd, kMultiply, kDivide, kToDouble, kRowUpdate };

// Doubles of either sign with random significands and magnitudes in
// [2^-8, 2^8), as the elimination meets them, and the extended values of
// their products with one another (full 64-bit significands).
struct Operands {
  Operands() {
    equation_file::Random random(11);
    auto draw = [&] {
      const double significand =
          1.0 + std::ldexp(static_cast<double>(random.Next() >> 12), -52);
      const double magnitude =
          std::ldexp(significand, static_cast<int>(random.Below(16)) - 8);
      return random.Next() & 1 ? -magnitude : magnitude;
    };
    for (auto* v : {&a, &b, &c, &d}) {
      v->resize(kCount);
      for (double& x : *v) x = draw();
    }
    for (int i = 0; i < kCount; ++i) {
      const long double x = static_cast<long double>(a[i]) * b[i];
      const long double y = static_cast<long double>(c[i]) * d[i];
      x87_x.push_back(x);
      x87_y.push_back(y);
      soft_x.push_back(SoftOf(x));
      soft_y.push_back(SoftOf(y));
    }
  }

  static SoftExtended SoftOf(long double x) {
    uint64_t significand;
    uint16_t sign_exponent;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&sign_exponent, reinterpret_cast<char*>(&x) + 8, 2);
    return SoftExtended::FromBits(sign_exponent, significand);
  }

  std::vector<double> a, b, c, d;
  std::vector<long double> x87_x, x87_y;
  std::vector<SoftExtended> soft_x, soft_y;
};

double Stored(long double x) { return static_cast<double>(x); }
double Stored(SoftExtended x) { return x.ToDouble(); }

// The row update's element in the x87 unit, as the elimination computes it
// in a build with the x87 format, and in the emulation. Written out in long
// double rather than through the elimination's own element, whose type is
// the build's extended format: the emulation in a soft build.
double Updated(const Operands& o, int i, long double) {
  return static_cast<double>(
      o.a[i] - (static_cast<long double>(o.b[i]) * o.c[i]) / o.d[i]);
}
double Updated(const Operands& o, int i, SoftExtended) {
  return (SoftExtended::FromDouble(o.a[i]) -
          (SoftExtended::FromDouble(o.b[i]) *
           SoftExtended::FromDouble(o.c[i])) /
              SoftExtended::FromDouble(o.d[i]))
      .ToDouble();
}

// `form` over x and y (the x87 or the emulation's values), timed.
template <class Extended>
double Run(Form form, const Operands& o, const std::vector<Extended>& x,
           const std::vector<Extended>& y, std::vector<Extended>& out,
           std::vector<double>& stored) {
  const double start = bench::Now();
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int i = 0; i < kCount; ++i) {
      switch (form) {
        case kAdd:
          out[i] = x[i] + y[i];
          break;
        case kMultiply:
          out[i] = x[i] * y[i];
          break;
        case kDivide:
          out[i] = x[i] / y[i];
          break;
        case kToDouble:
          stored[i] = Stored(x[i]);
          break;
        case kRowUpdate:
          stored[i] = Updated(o, i, Extended());
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  return bench::Now() - start;
}

void BM_SoftExtended(benchmark::State& state) {
  const Form form = static_cast<Form>(state.range(0));
  const Operands operands;
  std::vector<long double> x87_out(kCount);
  std::vector<SoftExtended> soft_out(kCount);
  std::vector<double> stored(kCount);
  const auto times = bench::TimePaired(
      state,
      [&] {
        return Run(form, operands, operands.soft_x, operands.soft_y, soft_out,
                   stored);
      },
      [&] {
        return Run(form, operands, operands.x87_x, operands.x87_y, x87_out,
                   stored);
      });
  const double operations = static_cast<double>(kCount) * kPasses;
  state.counters["soft_ns"] = bench::Median(times.program) / operations * 1e9;
  state.counters["x87_ns"] = bench::Median(times.reference) / operations * 1e9;
  state.counters["ratio"] = bench::Median(times.ratios);
}

BENCHMARK(BM_SoftExtended)
    ->ArgName("form")  // add, multiply, divide, to double, row update
    ->DenseRange(kAdd, kRowUpdate)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
