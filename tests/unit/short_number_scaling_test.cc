#include "app/short_number_scaling.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/text_rules.h"
#include "app/text_rules_internal.h"
#include "tests/test_util.h"

namespace {

constexpr uint64_t kLargestShortNumber = 9999999999999999999u;  // 19 digits

// The field "[-]N e k", which the plain extended loop reads as N * 10^k.
std::string Field(uint64_t digits, int k, bool negative) {
  return (negative ? "-" : "") + std::to_string(digits) + "e" +
         std::to_string(k);
}

// Compares the integer scaling with the plain extended reading of the same
// number. Returns whether the integers decided it; when they do not, the
// value must be left alone.
bool AgreesWithThePlainLoop(uint64_t digits, int k, bool negative) {
  const std::string field = Field(digits, k, negative);
  double plain = 0;
  EXPECT_TRUE(TryParseRealPlain(field, plain)) << field;
  double scaled = 0.125;
  if (!ScaleShortNumber(digits, k, negative, scaled)) {
    EXPECT_EQ(Bits(scaled), Bits(0.125)) << field;
    return false;
  }
  EXPECT_EQ(Bits(scaled), Bits(plain))
      << field << ": expected " << std::hexfloat << plain << ", got "
      << scaled;
  return true;
}

TEST(ScaleShortNumber, MatchesThePlainLoopAtTheEdgesOfItsRange) {
  const struct {
    uint64_t digits;
    int k;
  } cases[] = {
      {0, 0}, {0, -27}, {0, 27},                // signed zeros
      {1, 0}, {1, -1}, {1, -27}, {1, 27},       // powers of ten
      {kLargestShortNumber, 0},                 // above 2^63
      {kLargestShortNumber, -27},
      {kLargestShortNumber, 27},
      {7450580596923828125u, -27},              // 5^27 / 10^27 = 2^-27
      {9007199254740993u, 0},                   // 2^53 + 1: a tie, to even
      {9007199254740995u, 0},                   // 2^53 + 3: a tie, upwards
      {18014398509481983u, 0},                  // 2^54 - 1: carries to 2^54
      {9999999999999999999u, -19},              // just below 1
      {15, -1},                                 // 1.5, exact
      {3, -1},                                  // 0.3, inexact
  };
  for (const auto& c : cases) {
    for (const bool negative : {false, true}) {
      EXPECT_TRUE(AgreesWithThePlainLoop(c.digits, c.k, negative))
          << Field(c.digits, c.k, negative);
    }
  }
}

TEST(ScaleShortNumber, LeavesPowersBeyondTheExactOnesToTheExtendedRule) {
  for (const int k : {-28, 28, -300, 300}) {
    double value = 0.125;
    EXPECT_FALSE(ScaleShortNumber(12345, k, false, value)) << k;
    EXPECT_EQ(value, 0.125);
  }
}

TEST(ScaleShortNumber, MatchesThePlainLoopForRandomNumbersAtEveryPower) {
  std::mt19937_64 random(20261213);
  int undecided = 0, compared = 0;
  for (int i = 0; i < 4000; ++i) {
    // Every length of significand, from one bit to the largest 19 digits.
    const int bits = 1 + static_cast<int>(random() % 64);
    uint64_t digits = random() >> (64 - bits);
    if (digits > kLargestShortNumber) digits -= kLargestShortNumber;
    for (int k = -27; k <= 27; ++k) {
      if (!AgreesWithThePlainLoop(digits, k, (random() & 1) != 0))
        ++undecided;
      ++compared;
    }
  }
  // Undecided divisions are those within 2^-63 of a rounding boundary.
  EXPECT_LT(undecided, compared / 10000 + 1);
}

// Numbers built to land next to the midpoint between two doubles, where the
// rounding to 64 bits and then to 53 may differ from rounding the exact
// value once: the integer scaling must round twice, as the extended rule
// does, and not give the double nearest to the text.
TEST(ScaleShortNumber, RoundsTwiceLikeTheExtendedRuleNextToMidpoints) {
  std::mt19937_64 random(53);
  int rounded_twice = 0;
  for (int i = 0; i < 20000; ++i) {
    const int m = 1 + static_cast<int>(random() % 19);
    // A midpoint M between two neighbouring doubles near N / 10^m for some
    // N of 19 digits; then the integers N nearest M * 10^m.
    const double near = std::ldexp(
        static_cast<double>(random() >> 11), -53 + static_cast<int>(random() % 8));
    const double next = std::nextafter(near, 2 * near);
    const long double midpoint =
        (static_cast<long double>(near) + next) / 2;  // exact in 64 bits
    long double scaled = midpoint;
    for (int j = 0; j < m; ++j) scaled *= 10;
    if (!(scaled >= 1e18L && scaled < 9e18L)) continue;
    const uint64_t center = static_cast<uint64_t>(scaled);
    for (uint64_t digits = center - 2; digits <= center + 2; ++digits) {
      AgreesWithThePlainLoop(digits, -m, false);
      double plain = 0;
      TryParseRealPlain(Field(digits, -m, false), plain);
      const double nearest = std::strtod(Field(digits, -m, false).c_str(),
                                         nullptr);
      if (Bits(plain) != Bits(nearest)) ++rounded_twice;
    }
  }
  // The cases where the two roundings matter were met.
  EXPECT_GT(rounded_twice, 100);
}

TEST(TryParseRealShortNumbers, AgreeWithThePlainLoopInEveryWrittenForm) {
  // The same short numbers written with the separator at every place, with
  // and without an exponent: TryParseReal scales them with integers.
  std::mt19937_64 random(1213);
  for (int i = 0; i < 3000; ++i) {
    const int length = 1 + static_cast<int>(random() % 19);
    std::string digits;
    for (int j = 0; j < length; ++j)
      digits += static_cast<char>('0' + random() % 10);
    const std::string exponent =
        random() % 2 == 0 ? "" : "e" + std::to_string(
                                           static_cast<int>(random() % 41) - 20);
    for (size_t place = 0; place <= digits.size(); ++place) {
      const std::string field = (random() % 2 == 0 ? "-" : "") +
                                digits.substr(0, place) + "." +
                                digits.substr(place) + exponent;
      double fast = 0, plain = 0;
      ASSERT_EQ(ReadReal(&TryParseReal, field, fast),
                ReadReal(&TryParseRealPlain, field, plain))
          << field;
      ASSERT_EQ(Bits(fast), Bits(plain)) << field;
    }
  }
}

}  // namespace
