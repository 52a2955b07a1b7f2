#include "app/decimal_separator.h"
#include "app/result_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/text_rules_internal.h"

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
      {0x1.a150612bf1856p-14, "9.9495406799739E-5"},  // 9.949540679973894997...E-5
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
  SetDecimalSeparator(',');
  EXPECT_EQ(ResultNumberText(-2.5), "-2,5");
  EXPECT_EQ(ResultNumberText(0.0001), "0,0001");
  EXPECT_EQ(ResultNumberText(-1.23456e-5), "-1,23456E-5");
  EXPECT_EQ(ResultNumberText(42), "42");
  SetDecimalSeparator('.');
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
      value = static_cast<double>(random() % 2000000000000000000ull) /
              1e18 * std::pow(10.0, exponent);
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

}  // namespace
