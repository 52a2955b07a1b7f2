#include "app/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/decimal_separator.h"
#include "app/number_reader_internal.h"
#include "runtime/errors.h"
#include "tests/test_util.h"
#include "tests/unit/guarded_bytes.h"

namespace {

TEST(ParseInteger, ReadsDecimalAndHexadecimalOrGivesTheDefault) {
  struct Case {
    std::string field;
    int32_t result;
  };
  const Case cases[] = {
      {"3", 3},
      {" 3", 3},
      {"  +3", 3},
      {"3 ", 1},
      {"-3", -3},
      {"0", 0},
      {"00", 0},
      {"-0", 0},
      {"08", 8},
      {"$1A", 26},
      {"x1A", 26},
      {"X1a", 26},
      {"0x1A", 26},
      {"0X1a", 26},
      {"-$10", -16},
      {"+$10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483648},
      {"-$80000000", -2147483648},
      {"$7fffffff", 2147483647},
      {"$000000001", 1},
      {"$100000000", 1},
      {"$123456789", 1},
      {"2147483647", 2147483647},
      {"2147483648", 1},
      {"-2147483648", -2147483648},
      {"-2147483649", 1},
      {"0000000002147483647", 2147483647},
      {"21474836470", 1},
      {"", 1},
      {" ", 1},
      {"3.0", 1},
      {"1e3", 1},
      {"+-3", 1},
      {"-+3", 1},
      {"- 3", 1},
      {"\t3", 1},
      {"0x", 1},
      {"$", 1},
      {"-", 1},
      {"abc", 1},
      {"$G", 1},
      {"0x1G", 1},
      {"00x1", 1},
      {"$ 1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInteger(c.field, 1), c.result)
        << testing::PrintToString(c.field);
  }
  EXPECT_EQ(ParseInteger(std::string("3\0", 2), 7), 7);
  EXPECT_EQ(ParseInteger("x", -5), -5);
}

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

struct RealCase {
  std::string field;
  bool accepted;
  double value;  // when accepted; compared bit for bit
};

void CheckRealCases(const std::vector<RealCase>& cases) {
  for (const RealCase& c : cases) {
    const double untouched = -12345.5;
    double value = untouched;
    const bool accepted = TryParseReal(c.field, value);
    EXPECT_EQ(accepted, c.accepted) << testing::PrintToString(c.field);
    const double expected = c.accepted ? c.value : untouched;
    EXPECT_EQ(Bits(value), Bits(expected))
        << testing::PrintToString(c.field) << " gave " << value;
  }
}

TEST(TryParseReal, AcceptsNumbersWithPointSeparator) {
  const std::string long_zeros(6000, '0');
  CheckRealCases({
      {"1.5", true, 1.5},
      {" -0.25 ", true, -0.25},
      {".5", true, 0.5},
      {"5.", true, 5},
      {".", true, 0.0},
      {".e5", true, 0.0},
      {"-.", true, -0.0},
      {"-0", true, -0.0},
      {"+0", true, 0.0},
      {"1e3", true, 1000},
      {"1E+03", true, 1000},
      {"+1000", true, 1000},
      {"1e", true, 1},
      {"1e+", true, 1},
      {"1e-", true, 1},
      {"1e-300", true, 1e-300},
      {"4.9e-324", true, kMinSubnormal},
      {"2.2250738585072014e-308", true, 2.2250738585072014e-308},
      {"1e-400", true, 0.0},
      {"-1e-400", true, -0.0},
      {"1e-4999", true, 0.0},
      {"1e-0004999", true, 0.0},
      {"1.7976931348623157e308", true, kMaxDouble},
      {"-1.7976931348623157e308", true, -kMaxDouble},
      {"9007199254740993.0000001", true, 9007199254740992.0},
      {"12345678901234567890123", true, 1.2345678901234568e22},
      {"0.1", true, 0.1},
      {"  3  ", true, 3},
      {"0." + long_zeros + "1", true, 0.0},
      {long_zeros + "7", true, 7},
  });
}

TEST(TryParseReal, RejectsMalformedFieldsAndExtendedOverflow) {
  const std::string digits_5000 = "1" + std::string(4999, '0');
  CheckRealCases({
      {"", false, 0},
      {" ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"e5", false, 0},
      {"\t1", false, 0},
      {"1\t", false, 0},
      {"1 e5", false, 0},
      {"1e 5", false, 0},
      {"- 1", false, 0},
      {"+-1", false, 0},
      {"1.5.2", false, 0},
      {"1d5", false, 0},
      {"1e5e5", false, 0},
      {"1,5", false, 0},
      {"1 000", false, 0},
      {"INF", false, 0},
      {"NAN", false, 0},
      {"0x10", false, 0},
      {"$10", false, 0},
      {"1e-5000", false, 0},
      {"1e5000", false, 0},
      {"1e+0005000", false, 0},
      {"1e4999", false, 0},
      {"1e4933", false, 0},
      {"-1e4933", false, 0},
      {std::string("1\0", 2), false, 0},
      // Digits alone beyond the extended range: rejected even where the
      // exponent would scale them down to zero.
      {digits_5000, false, 0},
      {digits_5000 + "." + std::string(200, '0') + "e-4999", false, 0},
  });
}

TEST(TryParseReal, RaisesOverflowBeyondTheDoubleRange) {
  const std::string digits_309 = "2" + std::string(308, '0');
  for (const std::string& field :
       {std::string("1.8e308"), std::string("1e400"), std::string("-1e400"),
        std::string("1e4932"), digits_309}) {
    double value = 2.5;
    try {
      TryParseReal(field, value);
      ADD_FAILURE() << "no EOverflow for " << field;
    } catch (const EOverflow& error) {
      EXPECT_EQ(error.SignalNumber(), SIGFPE);
      EXPECT_NE(error.Address(), 0u);
    }
    EXPECT_EQ(value, 2.5) << field;
  }
}

TEST(TryParseReal, UsesTheDecimalSeparatorInForce) {
  SeparatorScope comma(',');
  CheckRealCases({
      {"1,5", true, 1.5},
      {"-,5", true, -0.5},
      {",", true, 0.0},
      {"2,5e1", true, 25},
      {"1.5", false, 0},
      {"1", true, 1},
  });
}

// A random field of the number syntax: sign, up to 40 integer and fraction
// digits (leading zeros included), and an exponent.
std::string RandomRealField(std::mt19937_64& random) {
  auto pick = [&random](int below) {
    return static_cast<int>(random() % static_cast<uint64_t>(below));
  };
  std::string field;
  switch (pick(3)) {
    case 0:
      field += '-';
      break;
    case 1:
      field += '+';
      break;
    default:
      break;
  }
  const int leading_zeros = pick(4) == 0 ? pick(25) : 0;
  field.append(static_cast<size_t>(leading_zeros), '0');
  const int integer_digits = pick(41);
  for (int i = 0; i < integer_digits; ++i) field += char('0' + pick(10));
  if (pick(2) == 0) {
    field += '.';
    const int fraction_digits = pick(41);
    for (int i = 0; i < fraction_digits; ++i) field += char('0' + pick(10));
  }
  if (field.empty() || field.back() == '-' || field.back() == '+') {
    field += char('1' + pick(9));
  }
  switch (pick(4)) {
    case 0:
      break;
    case 1:
      field += "e" + std::to_string(pick(40) - 20);
      break;
    case 2:
      field += "E" + std::to_string(pick(700) - 350);
      break;
    default:
      field += "e" + std::to_string(pick(9999) - 4999);
      break;
  }
  return field;
}

TEST(TryParseReal, FastPathAgreesWithThePlainExtendedLoop) {
  std::mt19937_64 random(20240531);
  int accepted = 0;
  for (int i = 0; i < 50000; ++i) {
    const std::string field = RandomRealField(random);
    double fast = 0, plain = 0;
    const ParseOutcome fast_outcome = ReadReal(&TryParseReal, field, fast);
    const ParseOutcome plain_outcome =
        ReadReal(&TryParseRealPlain, field, plain);
    ASSERT_EQ(fast_outcome, plain_outcome) << field;
    ASSERT_EQ(Bits(fast), Bits(plain)) << field;
    if (fast_outcome == ParseOutcome::kAccepted) ++accepted;
  }
  // The generator must exercise real values, not only the edges.
  EXPECT_GT(accepted, 25000);
}

// Significant digit strings of every length from 1 to 40 in shapes that
// stress the nineteen-digit hand-over: all nines (the largest integer at
// each length), a one followed by zeros, a one at each end, and random
// digits.
std::vector<std::string> SignificantDigitStrings() {
  std::mt19937_64 random(1905);
  std::vector<std::string> strings;
  for (int length = 1; length <= 40; ++length) {
    const size_t count = static_cast<size_t>(length);
    strings.push_back(std::string(count, '9'));
    std::string power(count, '0');
    power[0] = '1';
    strings.push_back(power);
    std::string ends = power;
    ends.back() = '1';
    strings.push_back(ends);
    for (int i = 0; i < 3; ++i) {
      std::string digits;
      digits += static_cast<char>('1' + random() % 9);
      while (digits.size() < count)
        digits += static_cast<char>('0' + random() % 10);
      strings.push_back(digits);
    }
  }
  return strings;
}

TEST(TryParseRealFastPath, AgreesWithThePlainLoopAroundTheDigitHandOver) {
  // Zeros in front of the significant digits do not count towards the
  // nineteen, whether they stand before or behind the separator.
  const std::string prefixes[] = {"",   "0",     "00000",
                                  "0.", "0.000", "0.0000000000000000000000"};
  const std::string exponents[] = {"",     "e-30",   "e25",   "E-320", "e300",
                                   "e308", "e-4999", "e4931", "e-5000"};
  int compared = 0, accepted = 0;
  for (const std::string& digits : SignificantDigitStrings()) {
    for (const std::string& prefix : prefixes) {
      // The separator at every place in the digits, or none; or only the
      // one the prefix holds.
      std::vector<std::string> bodies = {prefix + digits};
      if (prefix.find('.') == std::string::npos) {
        for (size_t place = 0; place <= digits.size(); ++place) {
          bodies.push_back(prefix + digits.substr(0, place) + "." +
                           digits.substr(place));
        }
      }
      for (const std::string& body : bodies) {
        for (const std::string& exponent : exponents) {
          for (const char* sign : {"", "-"}) {
            const std::string field = sign + body + exponent;
            double fast = 0, plain = 0;
            const ParseOutcome fast_outcome =
                ReadReal(&TryParseReal, field, fast);
            const ParseOutcome plain_outcome =
                ReadReal(&TryParseRealPlain, field, plain);
            ASSERT_EQ(fast_outcome, plain_outcome) << field;
            ASSERT_EQ(Bits(fast), Bits(plain)) << field;
            ++compared;
            if (fast_outcome == ParseOutcome::kAccepted) ++accepted;
          }
        }
      }
    }
  }
  // A good share must be accepted, not only rejected or overflowing.
  EXPECT_GT(compared, 100000);
  EXPECT_GT(accepted, compared / 3);
}

// The usual number of an equation file (sign, digits, separator, digits to
// the end) has a reading of its own that takes sixteen, eight and single
// fraction digits. Every split of up to 21 integer and 21 fraction digits,
// around the 19 that fit, must read as the plain loop reads it; so must the
// same fields with one byte that is no digit at each place behind the
// separator, and fields with a separator that is also a space, a digit, a
// sign or the exponent letter.
TEST(TryParseRealFastPath, UsualNumbersAgreeWithThePlainLoopInEveryShape) {
  std::mt19937_64 random(17);
  auto digits = [&random](int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += static_cast<char>('0' + random() % 10);
    return text;
  };
  const std::string strays[] = {"x", "/", ":", "\xFA", " ", "e"};
  int compared = 0, accepted = 0;
  for (char separator : {'.', ',', ' ', '0', 'e', '-'}) {
    SeparatorScope scope(separator);
    for (const char* sign : {"", "-", "+", " ", " -"}) {
      for (int integer_digits = 0; integer_digits <= 21; ++integer_digits) {
        const std::string integer = sign + digits(integer_digits);
        std::vector<std::string> fields = {integer};
        for (int fraction_digits = 0; fraction_digits <= 21;
             ++fraction_digits) {
          const std::string number =
              integer + separator + digits(fraction_digits);
          fields.push_back(number);
          for (int place = 0; place < fraction_digits; ++place) {
            std::string broken = number;
            broken[number.size() - fraction_digits + place] =
                strays[random() % std::size(strays)][0];
            fields.push_back(broken);
          }
        }
        for (const std::string& field : fields) {
          double fast = 0.5, plain = 0.5;
          const ParseOutcome fast_outcome =
              ReadReal(&TryParseReal, field, fast);
          const ParseOutcome plain_outcome =
              ReadReal(&TryParseRealPlain, field, plain);
          ASSERT_EQ(fast_outcome, plain_outcome)
              << "'" << field << "' with separator '" << separator << "'";
          ASSERT_EQ(Bits(fast), Bits(plain))
              << "'" << field << "' with separator '" << separator << "'";
          ++compared;
          if (fast_outcome == ParseOutcome::kAccepted) ++accepted;
        }
      }
    }
  }
  EXPECT_GT(compared, 100000);
  EXPECT_GT(accepted, compared / 10);
}

TEST(TextRulesViews, NumbersEndWhereTheirFieldEnds) {
  for (const char* text :
       {"1.5e3", "-2", "7.", "1e", " 3 ", "-0.11839290282890590",
        "1234.5678901234567", "12.345678"}) {
    SCOPED_TRACE(text);
    const BytesBeforeAGuardPage bytes(text);
    double guarded = 0, plain = 0;
    EXPECT_TRUE(TryParseReal(bytes.view(), guarded));
    EXPECT_TRUE(TryParseReal(std::string(text), plain));
    EXPECT_EQ(guarded, plain);
  }
  const BytesBeforeAGuardPage integer("1234");
  EXPECT_EQ(ParseInteger(integer.view(), 1), 1234);
}

}  // namespace
