// The fast paths of number reading and result printing against plain
// implementations of the same rules, bit for bit and byte for byte.
//
// The random comparison of TryParseReal with TryParseRealPlain lives in
// text_rules_test.cc; here the fields are built systematically around the
// point where the integer fast path hands over to the extended loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/decimal_separator.h"
#include "app/decimal_scale.h"
#include "app/result_text.h"
#include "app/text_rules.h"
#include "app/text_rules_internal.h"
#include "runtime/errors.h"

namespace {

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---------------------------------------------------------------------------
// TryParseReal

enum class Outcome { kAccepted, kRejected, kOverflow };

Outcome Parse(bool (*parser)(std::string_view, double&),
              const std::string& field, double& value) {
  try {
    return parser(field, value) ? Outcome::kAccepted : Outcome::kRejected;
  } catch (const EOverflow&) {
    return Outcome::kOverflow;
  }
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
            const Outcome fast_outcome = Parse(&TryParseReal, field, fast);
            const Outcome plain_outcome =
                Parse(&TryParseRealPlain, field, plain);
            ASSERT_EQ(fast_outcome, plain_outcome) << field;
            ASSERT_EQ(Bits(fast), Bits(plain)) << field;
            ++compared;
            if (fast_outcome == Outcome::kAccepted) ++accepted;
          }
        }
      }
    }
  }
  // A good share must be accepted, not only rejected or overflowing.
  EXPECT_GT(compared, 100000);
  EXPECT_GT(accepted, compared / 3);
}

// ---------------------------------------------------------------------------
// ResultNumberText

// The result number text computed the long way round, straight from its
// rule: the binary exponent, the decimal estimate X, 18 digits by the
// decimal scaling rounded half to even in the extended format, the
// corrections of X, rounding half up to 15 digits in decimal text, and the
// three layouts.
std::string PlainResultText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  const long double v = std::fabs(static_cast<long double>(value));
  int frexp_exponent;
  std::frexp(v, &frexp_exponent);    // v = m * 2^frexp_exponent, 0.5 <= m < 1
  const int e = frexp_exponent - 1;  // 2^e <= v < 2^(e + 1)
  int x = static_cast<int>(std::floor(e * 19728 / 65536.0)) + 1;

  // rintl rounds half to even in the rounding mode in force (nearest).
  auto eighteen_digits = [&v](int x) {
    return std::rint(ScaleByPowerOfTen(v, 18 - x));
  };
  long double n = eighteen_digits(x);
  if (n >= 1e18L) {
    n = std::rint(n / 10);
    ++x;
  } else if (n < 1e17L) {
    --x;
    n = eighteen_digits(x);
  }
  std::string digits = std::to_string(static_cast<uint64_t>(n));
  EXPECT_EQ(digits.size(), 18u) << std::hexfloat << value;

  // Half up on the 16th digit, carrying through the first 15.
  const bool round_up = digits[15] >= '5';
  digits.resize(15);
  if (round_up) {
    int i = 14;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
      digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits = "1";
      ++x;
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  const int m = static_cast<int>(digits.size());

  const std::string separator(1, DecimalSeparator());
  std::string text = value < 0 ? "-" : "";
  if (x > 15 || x < -3) {
    text += digits.substr(0, 1);
    if (m > 1) text += separator + digits.substr(1);
    text += "E" + std::to_string(x - 1);
  } else if (x >= 1) {
    if (m <= x) {
      text += digits + std::string(static_cast<size_t>(x - m), '0');
    } else {
      text += digits.substr(0, static_cast<size_t>(x)) + separator +
              digits.substr(static_cast<size_t>(x));
    }
  } else {
    text +=
        "0" + separator + std::string(static_cast<size_t>(-x), '0') + digits;
  }
  return text;
}

// `value` and its neighbours up to `steps` doubles away on either side.
void AddNeighbours(double value, int steps, std::vector<double>& values) {
  const double inf = std::numeric_limits<double>::infinity();
  double up = value, down = value;
  values.push_back(value);
  for (int i = 0; i < steps; ++i) {
    up = std::nextafter(up, inf);
    down = std::nextafter(down, -inf);
    values.push_back(up);
    values.push_back(down);
  }
}

// Any finite bit patterns, so every exponent is reached (normal numbers
// only in practice: one pattern in 2048 is subnormal).
std::vector<double> RandomBitPatterns() {
  std::mt19937_64 random(2718);
  std::vector<double> values;
  while (values.size() < 200000) {
    const double value = FromBits(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

// Subnormals with random fractions, down to the smallest, and the edge to
// the normal range.
std::vector<double> Subnormals() {
  std::mt19937_64 random(31415);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    // A fraction of 1 to 52 bits, so that every subnormal binade appears.
    const int bits = 1 + static_cast<int>(random() % 52);
    const uint64_t fraction = random() & ((uint64_t{1} << bits) - 1);
    if (fraction != 0)
      values.push_back(FromBits(fraction | (random() & (uint64_t{1} << 63))));
  }
  AddNeighbours(std::numeric_limits<double>::denorm_min(), 50, values);
  AddNeighbours(std::numeric_limits<double>::min(), 50, values);
  return values;
}

// Where the layout changes: the doubles around 0.0001 and 10^15, and
// around the decimal points at which rounding to 15 digits carries over to
// them (0.0000999999999999995 and 999999999999999.5).
std::vector<double> FixedFormBoundaries() {
  std::vector<double> values;
  for (double edge : {1e-4, 9.99999999999995e-5, 1e15, 999999999999999.5, 1e-3,
                      9.99999999999995e-4, 1e14, 99999999999999.95, 1.0,
                      0.9999999999999995}) {
    AddNeighbours(edge, 200, values);
    AddNeighbours(-edge, 20, values);
  }
  return values;
}

// Every power of ten a double reaches, with the decimal point where
// rounding to 15 digits carries into the next power, and every power of
// two (where the estimate of the decimal exponent can be one off), each
// with a few neighbours.
std::vector<double> PowersAndCarryPoints() {
  std::vector<double> values;
  for (int p = -323; p <= 308; ++p) {
    // strtod rather than stod: the subnormal powers set ERANGE.
    const double power =
        std::strtod(("1e" + std::to_string(p)).c_str(), nullptr);
    AddNeighbours(power, 3, values);
    const double carry = std::strtod(
        ("9.99999999999995e" + std::to_string(p - 1)).c_str(), nullptr);
    if (carry != 0) AddNeighbours(carry, 3, values);
  }
  for (int e = -1074; e <= 1023; ++e)
    AddNeighbours(std::ldexp(1.0, e), 2, values);
  return values;
}

// Decimal numbers of 16 significant digits ending in 5, the ties of
// rounding half up, and of 17 digits close to them, across the range.
std::vector<double> SixteenDigitTies() {
  std::mt19937_64 random(1618);
  std::vector<double> values;
  for (int i = 0; i < 50000; ++i) {
    const uint64_t fifteen = 100000000000000ull + random() % 900000000000000ull;
    const int exponent = static_cast<int>(random() % 600) - 300;
    const std::string mantissa = std::to_string(fifteen) + "5";
    for (const std::string& digits :
         {mantissa, mantissa + "1", mantissa.substr(0, 15) + "49"}) {
      const std::string text = digits.substr(0, 1) + "." + digits.substr(1) +
                               "e" + std::to_string(exponent);
      values.push_back(std::strtod(text.c_str(), nullptr));
    }
  }
  return values;
}

TEST(ResultNumberTextFastPath, AgreesWithThePlainDigitAlgorithm) {
  struct Set {
    const char* name;
    std::vector<double> (*values)();
  };
  const Set sets[] = {
      {"random bit patterns", &RandomBitPatterns},
      {"subnormals", &Subnormals},
      {"fixed form boundaries", &FixedFormBoundaries},
      {"powers and carry points", &PowersAndCarryPoints},
      {"sixteen-digit ties", &SixteenDigitTies},
  };
  for (const Set& set : sets) {
    SCOPED_TRACE(set.name);
    for (double value : set.values()) {
      ASSERT_EQ(ResultNumberText(value), PlainResultText(value))
          << std::hexfloat << value;
    }
  }
}

// The plain text itself, on values whose text is known, so that the
// comparison above cannot pass with both sides wrong in the same way.
TEST(ResultNumberTextFastPath, PlainTextGivesTheKnownTexts) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {-(4 + std::ldexp(1.0, -50)), "-4"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-5"},
      {999999999999999.9, "1E15"},
      {100000000000000.5, "100000000000001"},
      {1000000000000005, "1.00000000000001E15"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {0x1p-681, "9.96719495109757E-206"},
      {0x1p681, "1.00329130202262E205"},
      {0x1.53e8526718f56p+1, "2.65552740129526"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainResultText(c.value), c.text);
}

}  // namespace
