#include "app/result_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/decimal_scale.h"
#include "app/result_text_internal.h"
#include "tests/support/extended_long_double.h"
#include "tests/test_util.h"

namespace {

TEST(ResultNumberText, FormatsTheValuesOfTheExampleTable) {
  struct Case {
    double value;
    const char* text;
  };
  volatile double tenth = 0.1, fifth = 0.2;  // summed at run time
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {3, "3"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {tenth + fifth, "0.3"},
      {-(4 + std::ldexp(1.0, -50)), "-4"},
      {123456.789, "123456.789"},
      {12345678901234.56, "12345678901234.6"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-5"},
      {-0.0000123456, "-1.23456E-5"},
      {999999999999999, "999999999999999"},
      {999999999999999.9, "1E15"},
      {1e15, "1E15"},
      {100000000000000.5, "100000000000001"},
      {1000000000000005, "1.00000000000001E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1e100, "1E100"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      // Further shapes: the edges of the fixed forms, and exponents of
      // one, two and three digits.
      {-4.5, "-4.5"},
      {120, "120"},
      {0.00099999999999999999, "0.001"},
      {0.000099999999999999995, "0.0001"},
      {0.00009999999999999, "9.999999999999E-5"},
      {1e16, "1E16"},
      {-1.5e-10, "-1.5E-10"},
      {2.2250738585072014e-308, "2.2250738585072E-308"},
      // 2^-681: the first estimate of the decimal exponent is one too high
      // and the digits are formed again; 2^681: one too low, and the 19
      // digits are divided by ten.
      {0x1p-681, "9.96719495109757E-206"},
      {0x1p681, "1.00329130202262E205"},
      // Exact digits 16 to 18 are 499 followed by more than half a unit:
      // rounded to 18 digits they end in 500, so the 15th digit goes up
      // where rounding the exact value would leave it.
      {0x1.53e8526718f56p+1, "2.65552740129526"},  // 2.65552740129525499668...
      {0x1.7c89c75337c67p+16, "97417.778613554"},  // 97417.7786135539499809...
      {0x1.a150612bf1856p-14,
       "9.9495406799739E-5"},  // 9.949540679973894997...E-5
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResultNumberText(c.value), c.text) << c.value;
  }
}

TEST(ResultNumberText, WritesTheDecimalSeparatorInForce) {
  SeparatorScope comma(',');
  EXPECT_EQ(ResultNumberText(-2.5), "-2,5");
  EXPECT_EQ(ResultNumberText(0.0001), "0,0001");
  EXPECT_EQ(ResultNumberText(-1.23456e-5), "-1,23456E-5");
  EXPECT_EQ(ResultNumberText(42), "42");
}

// The text that "%.15g" gives, rewritten in the program's exponent style
// ("1.5e-05" becomes "1.5E-5", "1e+15" becomes "1E15").
std::string FifteenDigitText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, 1);
  exponent.erase(0, exponent.find_first_not_of('0'));
  return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

// Whether the value's exact decimal digits 16 to 18 lie so close to a
// rounding boundary of the 15-digit form that rounding half up on an
// 18-digit approximation may legitimately differ from exact rounding.
bool NearFifteenDigitBoundary(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.20e", std::fabs(value));
  // buffer holds "d.ddd...": digit k (from 2 on) is at index k.
  const int tail = (buffer[16] - '0') * 100 + (buffer[17] - '0') * 10 +
                   (buffer[18] - '0');  // digits 16, 17 and 18
  return tail >= 497 && tail <= 502;
}

TEST(ResultNumberText, AgreesWithFifteenDigitRoundingAwayFromBoundaries) {
  std::mt19937_64 random(7);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    double value;
    if (i % 2 == 0) {
      // Any finite bit pattern, subnormals included.
      const uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value) || value == 0) continue;
    } else {
      // Values near the fixed/exponent limits, with short and long digits.
      const int exponent = static_cast<int>(random() % 40) - 20;
      value = static_cast<double>(random() % 2000000000000000000ull) / 1e18 *
              std::pow(10.0, exponent);
      if (random() % 2 == 0) value = std::round(value * 1e6) / 1e6;
      if (value == 0) continue;
    }
    if (NearFifteenDigitBoundary(value)) continue;
    ++compared;
    ASSERT_EQ(ResultNumberText(value), FifteenDigitText(value))
        << std::hexfloat << value;
  }
  EXPECT_GT(compared, 150000);
}

// The digits computed the long way round, straight from their rule: the
// binary exponent, the decimal estimate, 18 digits by the decimal scaling
// rounded half to even in the extended format (rintl, in the rounding mode
// in force), the corrections of the estimate, then rounding half up to 15
// digits in decimal text. Shares nothing with FifteenDigits but
// ScaleByPowerOfTen.
struct PlainDigits {
  std::string digits;
  int exponent;
};

PlainDigits PlainFifteenDigits(double value) {
  const long double v = std::fabs(static_cast<long double>(value));
  int frexp_exponent;
  std::frexp(v, &frexp_exponent);    // v = m * 2^frexp_exponent, 0.5 <= m < 1
  const int e = frexp_exponent - 1;  // 2^e <= v < 2^(e + 1)
  int x = static_cast<int>(std::floor(e * 19728 / 65536.0)) + 1;

  auto eighteen_digits = [&v](int x) {
    return std::rint(LongDoubleOfExtended(
        ScaleByPowerOfTen(ExtendedOfLongDouble(v), 18 - x)));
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
  return {digits, x};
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

TEST(FifteenDigits, AgreesWithThePlainDigitAlgorithm) {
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
      if (value == 0) continue;
      const ResultDigits fast = FifteenDigits(value);
      const PlainDigits plain = PlainFifteenDigits(value);
      ASSERT_EQ(std::string(fast.digits, static_cast<size_t>(fast.count)),
                plain.digits)
          << std::hexfloat << value;
      ASSERT_EQ(fast.exponent, plain.exponent) << std::hexfloat << value;
    }
  }
}

// Both digit algorithms on values whose digits are known (read off their
// texts in the example table above), so that the comparison above cannot
// pass with both sides wrong in the same way.
TEST(FifteenDigits, GiveTheKnownDigits) {
  struct Case {
    double value;
    const char* digits;
    int exponent;
  };
  const Case cases[] = {
      {-(4 + std::ldexp(1.0, -50)), "4", 1},
      {0.00012345, "12345", -3},
      {0.00001, "1", -4},
      {999999999999999.9, "1", 16},
      {100000000000000.5, "100000000000001", 15},
      {1000000000000005, "100000000000001", 16},
      {std::numeric_limits<double>::max(), "179769313486232", 309},
      {std::numeric_limits<double>::denorm_min(), "494065645841247", -323},
      {0x1p-681, "996719495109757", -205},
      {0x1p681, "100329130202262", 206},
      {0x1.53e8526718f56p+1, "265552740129526", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const ResultDigits fast = FifteenDigits(c.value);
    EXPECT_EQ(std::string(fast.digits, static_cast<size_t>(fast.count)),
              c.digits);
    EXPECT_EQ(fast.exponent, c.exponent);
    const PlainDigits plain = PlainFifteenDigits(c.value);
    EXPECT_EQ(plain.digits, c.digits);
    EXPECT_EQ(plain.exponent, c.exponent);
  }
}

ResultDigits MakeDigits(std::string_view digits, int exponent) {
  ResultDigits result{};
  std::memcpy(result.digits, digits.data(), digits.size());
  result.count = static_cast<int>(digits.size());
  result.exponent = exponent;
  return result;
}

// Texts written by hand from the layout rules: each form, its edges, and
// exponents of one, two and three digits.
TEST(ResultLayout, WritesEachFormAtItsExponents) {
  struct Case {
    bool negative;
    const char* digits;
    int exponent;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {false, "1", 1, '.', "1"},
      {false, "45", 1, '.', "4.5"},
      {true, "45", 1, ',', "-4,5"},
      {false, "25", 2, '.', "25"},
      {false, "12", 3, '.', "120"},
      {false, "1", 11, '.', "10000000000"},
      {false, "123456789012345", 15, '.', "123456789012345"},
      {false, "123456789012345", 5, '.', "12345.6789012345"},
      {false, "3", 0, '.', "0.3"},
      {false, "5", -2, '.', "0.005"},
      {false, "12345", -3, '.', "0.00012345"},
      {true, "1", -3, ',', "-0,0001"},
      {false, "1", 16, '.', "1E15"},
      {false, "100000000000001", 16, '.', "1.00000000000001E15"},
      {false, "1", -4, '.', "1E-5"},
      {true, "123456", -4, ',', "-1,23456E-5"},
      {false, "15", -9, '.', "1.5E-10"},
      {false, "1", 101, '.', "1E100"},
      {false, "179769313486232", 309, '.', "1.79769313486232E308"},
      {true, "494065645841247", -323, '.', "-4.94065645841247E-324"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        ResultLayout(c.negative, MakeDigits(c.digits, c.exponent), c.separator),
        c.text)
        << c.digits << " at " << c.exponent;
  }
}

}  // namespace
