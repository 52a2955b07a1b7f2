// The fast tiers, reached through TryParseReal, against the plain reader,
// bit for bit.
#include "app/fast_real_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/number_reader.h"
#include "app/number_reader_internal.h"
#include "tests/test_util.h"

namespace {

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

TEST(FastRealReader, AgreesWithThePlainReaderOnRandomFields) {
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

TEST(FastRealReader, AgreesWithThePlainReaderAroundNineteenDigits) {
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
TEST(FastRealReader, FixedPointNumbersAgreeWithThePlainReaderInEveryShape) {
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

}  // namespace
