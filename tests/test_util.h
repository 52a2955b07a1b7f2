// Helpers that unit and end-to-end tests share: doubles compared by their
// bits, the outcome of reading a number, private temporary folders, the
// decimal separator for one test, the error messages in UTF-8, and the
// expected texts of EUC-JP and ASCII output written readably as UTF-8.
#ifndef CALC_MATRIX_TESTS_TEST_UTIL_H_
#define CALC_MATRIX_TESTS_TEST_UTIL_H_

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/decimal_separator.h"
#include "app/decimal_separator_internal.h"
#include "app/string_list.h"
#include "runtime/errors.h"

inline uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }
inline double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

// Compares doubles by bit pattern, so that -0.0 differs from +0.0 and a
// result one unit in the last place away is caught. Needs gtest.
#define EXPECT_SAME_DOUBLE(expected, actual)                                \
  EXPECT_EQ(Bits(expected), Bits(actual))                                   \
      << "expected " << std::hexfloat << (expected) << ", got " << (actual) \
      << std::defaultfloat

// Whether the tests and the programs they start run under an emulator of
// another processor (a cross build's CMAKE_CROSSCOMPILING_EMULATOR,
// CALC_MATRIX_EMULATOR): then what the operating system shows of a
// process, its address space, resources and signal handlers, is the
// emulator's.
constexpr bool kUnderEmulator =
#if defined(CALC_MATRIX_EMULATOR)
    true;
#else
    false;
#endif

using Strings = std::vector<std::string>;

// The items of a list as strings of their own, for comparisons.
inline Strings Items(const TStringList& list) {
  Strings items;
  for (int32_t i = 0; i < list.Count(); ++i) items.emplace_back(list.Get(i));
  return items;
}

// What a reading of a number came to.
enum class ParseOutcome { kAccepted, kRejected, kOverflow };

// Runs `parse` (TryParseReal or one of its references) on `field`.
inline ParseOutcome ReadReal(bool (*parse)(std::string_view, double&),
                             std::string_view field, double& value) {
  try {
    return parse(field, value) ? ParseOutcome::kAccepted
                               : ParseOutcome::kRejected;
  } catch (const EOverflow&) {
    return ParseOutcome::kOverflow;
  }
}

// A private folder for the files of one test, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes `bytes` to a file of that name in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // Makes a named pipe of that name in the folder; returns its path.
  std::string Fifo(const std::string& name) const;

 private:
  std::string path_;
};

// Puts a decimal separator in force for one test and restores "." after.
class SeparatorScope {
 public:
  explicit SeparatorScope(char separator) { SetDecimalSeparator(separator); }
  ~SeparatorScope() { SetDecimalSeparator('.'); }
  SeparatorScope(const SeparatorScope&) = delete;
  SeparatorScope& operator=(const SeparatorScope&) = delete;
};

// Makes the character-type locale UTF-8 ("C.UTF-8") and converts the error
// messages anew, so that messages and reports can be compared with UTF-8
// literals; puts the locale and the messages back afterwards.
class Utf8Messages {
 public:
  Utf8Messages();
  ~Utf8Messages();
  Utf8Messages(const Utf8Messages&) = delete;
  Utf8Messages& operator=(const Utf8Messages&) = delete;

 private:
  std::string saved_;
};

// `utf8` in EUC-JP.
std::string EucJp(std::string_view utf8);

// `utf8` as plain ASCII: every other character becomes one "?".
std::string Ascii(std::string_view utf8);

#endif  // CALC_MATRIX_TESTS_TEST_UTIL_H_
