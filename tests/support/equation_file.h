// Reproducible random equation files, for benchmarks and load tests.
//
// The system is strictly diagonally dominant, so it has a unique solution
// and elimination stays well conditioned at any size (Kind, below, tells
// how its numbers are written). The same n, seed and kind give the same
// bytes on every platform: the generator is a fixed 64-bit mixer, not a
// library distribution, and numbers are written from integers.
#ifndef CALC_MATRIX_TESTS_SUPPORT_EQUATION_FILE_H_
#define CALC_MATRIX_TESTS_SUPPORT_EQUATION_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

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

// 17 random significant digits, the first not 0.
inline void RandomDigits(Random& random, char (&text)[17]) {
  constexpr uint64_t kLow = 10000000000000000ull;  // 10^16
  uint64_t rest = kLow + random.Below(9 * kLow);
  for (int i = 16; i >= 0; --i) {
    text[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
}

// Appends a random number of 17 significant digits with `integer_digits`
// of them before the decimal point (0 writes "0." and all 17 behind it),
// with a random sign.
inline void AppendNumber(Random& random, int integer_digits, std::string& out) {
  char text[17];
  RandomDigits(random, text);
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

// Appends a random number of 17 significant digits and the given decimal
// exponent, d.dddddddddddddddde<exponent>, so of a magnitude in
// [10^exponent, 10^(exponent + 1)), with a random sign.
inline void AppendScientific(Random& random, int exponent, std::string& out) {
  char text[17];
  RandomDigits(random, text);
  if (random.Next() & 1) out += '-';
  out += text[0];
  out += '.';
  out.append(text + 1, 16);
  out += 'e';
  out += std::to_string(exponent);
}

// Appends a random number of at most two significant digits in
// (-10, 10): a whole number, or one with one decimal.
inline void AppendFewDigits(Random& random, std::string& out) {
  const int tenths = static_cast<int>(random.Below(199)) - 99;
  const int magnitude = tenths < 0 ? -tenths : tenths;
  if (tenths < 0) out += '-';
  out += std::to_string(magnitude / 10);
  if (magnitude % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + magnitude % 10);
  }
}

// The kinds of system a file can hold.
enum class Kind {
  // Every number with 17 significant digits: off-diagonal coefficients and
  // right-hand sides in (-1, 1), each diagonal coefficient with one integer
  // digit more than n has digits, so its magnitude exceeds n and with it the
  // sum of the other magnitudes in its row.
  kPlain,
  // Off-diagonal coefficients and right-hand sides of 17 digits with decimal
  // exponents spread evenly over -250 ... 249; each diagonal coefficient
  // 10^(digits of n + 1) times larger than the largest other one of its row
  // and of its column. Dominant by columns too, the system needs no row
  // exchange, and its elimination does not overflow.
  kSpread,
  // Off-diagonal coefficients and right-hand sides of at most two digits in
  // (-10, 10), diagonal coefficients whole numbers from 10n to 10n + 9, so
  // dominant by rows.
  kFewDigits,
};

inline int DigitCount(int n) {
  int digits = 1;
  for (int rest = n; rest >= 10; rest /= 10) ++digits;
  return digits;
}

// The equation lines of a system of kind kSpread.
inline void AppendSpreadEquations(Random& random, int n, std::string& out) {
  const size_t columns = static_cast<size_t>(n) + 1;
  std::vector<std::string> fields(static_cast<size_t>(n) * columns);
  std::vector<int> largest(static_cast<size_t>(n), -250);  // row or column
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const int exponent = static_cast<int>(random.Below(500)) - 250;
      AppendScientific(random, exponent, fields[i * columns + j]);
      if (j == n) continue;
      if (exponent > largest[i]) largest[i] = exponent;
      if (exponent > largest[j]) largest[j] = exponent;
    }
  }
  for (int i = 0; i < n; ++i) {
    AppendScientific(random, largest[i] + 1 + DigitCount(n),
                     fields[i * columns + i]);
    for (int j = 0; j <= n; ++j) {
      if (j != 0) out += ',';
      out += fields[i * columns + j];
    }
    out += '\n';
  }
}

// One equation line of a system of kind kPlain or kFewDigits, whose
// diagonal coefficient is in column `row`.
inline void AppendEquation(Random& random, Kind kind, int n, int row,
                           std::string& out) {
  for (int j = 0; j <= n; ++j) {
    if (j != 0) out += ',';
    if (kind == Kind::kPlain) {
      AppendNumber(random, j == row ? DigitCount(n) + 1 : 0, out);
    } else if (j == row) {
      if (random.Next() & 1) out += '-';
      out += std::to_string(10 * n + static_cast<int>(random.Below(10)));
    } else {
      AppendFewDigits(random, out);
    }
  }
  out += '\n';
}

// The text of an equation file of `kind` for n unknowns: fields separated
// by commas, lines ending with LF.
inline std::string EquationFileText(int n, uint64_t seed,
                                    Kind kind = Kind::kPlain) {
  Random random(seed);
  std::string out = std::to_string(n);
  out += '\n';
  out.reserve(static_cast<size_t>(n) * static_cast<size_t>(n + 1) * 25 + 16);
  if (kind == Kind::kSpread) {
    AppendSpreadEquations(random, n, out);
  } else {
    for (int i = 0; i < n; ++i) AppendEquation(random, kind, n, i, out);
  }
  return out;
}

}  // namespace equation_file

#endif  // CALC_MATRIX_TESTS_SUPPORT_EQUATION_FILE_H_
