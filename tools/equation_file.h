// Reproducible random equation files, for benchmarks and load tests.
//
// The system is strictly diagonally dominant, so it has a unique solution
// and elimination stays well conditioned at any size. Every number is
// written with exactly 17 significant digits, fields are separated by
// commas, and lines end with LF. The same n and seed give the same bytes on
// every platform: the generator is a fixed 64-bit mixer, not a library
// distribution.
#ifndef CALC_MATRIX_TOOLS_EQUATION_FILE_H_
#define CALC_MATRIX_TOOLS_EQUATION_FILE_H_

#include <cstdint>
#include <string>

namespace equation_file {

// SplitMix64: a small generator whose output is fixed by its definition.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0 .. bound - 1 (bound well below 2^64; the bias is
  // negligible for the bounds used here).
  uint64_t Below(uint64_t bound) { return Next() % bound; }

 private:
  uint64_t state_;
};

// Appends a random number of 17 significant digits with `integer_digits`
// of them before the decimal point (0 writes "0." and all 17 behind it),
// with a random sign.
inline void AppendNumber(Random& random, int integer_digits, std::string& out) {
  constexpr uint64_t kLow = 10000000000000000ull;  // 10^16
  const uint64_t digits = kLow + random.Below(9 * kLow);
  char text[17];
  uint64_t rest = digits;
  for (int i = 16; i >= 0; --i) {
    text[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (random.Next() & 1) out += '-';
  if (integer_digits == 0) {
    out += "0.";
    out.append(text, 17);
  } else {
    out.append(text, static_cast<size_t>(integer_digits));
    out += '.';
    out.append(text + integer_digits, static_cast<size_t>(17 - integer_digits));
  }
}

// The text of an equation file for n unknowns. Off-diagonal coefficients
// and right-hand sides lie in (-1, 1); each diagonal coefficient has one
// integer digit more than n has digits, so its magnitude exceeds n and with
// it the sum of the other magnitudes in its row.
inline std::string EquationFileText(int n, uint64_t seed) {
  Random random(seed);
  int n_digits = 1;
  for (int rest = n; rest >= 10; rest /= 10) ++n_digits;
  std::string out = std::to_string(n);
  out += '\n';
  out.reserve(static_cast<size_t>(n) * static_cast<size_t>(n + 1) * 21 + 16);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j != 0) out += ',';
      AppendNumber(random, i == j ? n_digits + 1 : 0, out);
    }
    out += '\n';
  }
  return out;
}

}  // namespace equation_file

#endif  // CALC_MATRIX_TOOLS_EQUATION_FILE_H_
