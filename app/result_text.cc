#include "app/result_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/decimal_scale.h"
#include "app/decimal_separator.h"
#include "app/result_text_internal.h"

namespace {

constexpr uint64_t kPow10_15 = 1000000000000000ull;
constexpr uint64_t kPow10_17 = 100000000000000000ull;
constexpr uint64_t kPow10_18 = 1000000000000000000ull;

constexpr char kDigitPairs[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

// Writes `value` (below 10^count) as exactly `count` digits ending at `end`.
inline void WriteDigits(uint32_t value, int count, char* end) {
  while (count >= 2) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[(value % 100) * 2], 2);
    value /= 100;
    count -= 2;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + value);
}

// v * 10^(18 - x), scaled in the extended format and rounded to an integer,
// ties to even. For the x chosen from v's binary exponent the product lies
// below about 2.1e18 < 2^63, where adding and removing 2^63 rounds it to an
// integer in the current (nearest) rounding mode.
inline uint64_t ScaledDigits(Extended v, int x) {
  const Extended two_63 =
      EXTENDED_CONSTANT(0x1p63L, 0x403E, 0x8000000000000000);
  const Extended product = ScaleByPowerOfTen(v, 18 - x);
  const Extended rounded = (product + two_63) - two_63;
  return TruncatedToUint64(rounded);
}

// n / 10 rounded to an integer, ties to even.
inline uint64_t DivideByTenRounded(uint64_t n) {
  uint64_t quotient = n / 10;
  const uint64_t remainder = n % 10;
  if (remainder > 5 || (remainder == 5 && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

// Binary exponent e with 2^e <= |value| < 2^(e+1) of a finite nonzero
// double; subnormals take theirs from the highest set bit of the fraction.
inline int BinaryExponent(uint64_t bits) {
  const unsigned biased_exponent = static_cast<unsigned>(bits >> 52) & 0x7FF;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  return biased_exponent != 0 ? static_cast<int>(biased_exponent) - 1023
                              : (63 - __builtin_clzll(fraction)) - 1074;
}

// DigitsOf and WriteLayout are forced inline, so that ResultNumberText,
// which runs once per printed value, is one function without calls;
// FifteenDigits and ResultLayout get copies of their own.
__attribute__((always_inline)) inline ResultDigits DigitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int e = BinaryExponent(bits);
  // Decimal exponent estimate: 19728 / 65536 is just below log10(2). The
  // shift floors for negative products too.
  int x = ((e * 19728) >> 16) + 1;

  const Extended magnitude = ExtendedOf(std::fabs(value));
  uint64_t n = ScaledDigits(magnitude, x);
  if (n < kPow10_17) {
    --x;
    n = ScaledDigits(magnitude, x);
  }
  if (n >= kPow10_18) {
    n = DivideByTenRounded(n);
    ++x;
  }

  // 15 significant digits, rounding half up on the 16th of the 18.
  uint64_t digits15 = n / 1000;
  if ((n / 100) % 10 >= 5) {
    ++digits15;
    if (digits15 == kPow10_15) {  // carry out of the first digit
      digits15 = kPow10_15 / 10;
      ++x;
    }
  }
  ResultDigits result;
  WriteDigits(static_cast<uint32_t>(digits15 % 100000000), 8,
              result.digits + 15);
  WriteDigits(static_cast<uint32_t>(digits15 / 100000000), 7,
              result.digits + 7);
  int m = 15;
  while (result.digits[m - 1] == '0') --m;  // digits[0] is never '0'
  result.count = m;
  result.exponent = x;
  return result;
}

// Writes the text of ResultLayout at `out`; returns its end.
__attribute__((always_inline)) inline char* WriteLayout(
    char* out, bool negative, const ResultDigits& value, char separator) {
  const char* const digits = value.digits;
  const int m = value.count;
  const int x = value.exponent;
  if (negative) *out++ = '-';
  if (x > 15 || x < -3) {
    *out++ = digits[0];
    if (m > 1) {
      *out++ = separator;
      std::memcpy(out, digits + 1, static_cast<size_t>(m - 1));
      out += m - 1;
    }
    *out++ = 'E';
    int exponent = x - 1;
    if (exponent < 0) {
      *out++ = '-';
      exponent = -exponent;
    }
    const int count = exponent >= 100 ? 3 : exponent >= 10 ? 2 : 1;
    out += count;
    WriteDigits(static_cast<uint32_t>(exponent), count, out);
  } else if (x >= 1) {
    if (m <= x) {
      std::memcpy(out, digits, static_cast<size_t>(m));
      out += m;
      std::memset(out, '0', static_cast<size_t>(x - m));
      out += x - m;
    } else {
      std::memcpy(out, digits, static_cast<size_t>(x));
      out += x;
      *out++ = separator;
      std::memcpy(out, digits + x, static_cast<size_t>(m - x));
      out += m - x;
    }
  } else {
    *out++ = '0';
    *out++ = separator;
    std::memset(out, '0', static_cast<size_t>(-x));
    out += -x;
    std::memcpy(out, digits, static_cast<size_t>(m));
    out += m;
  }
  return out;
}

// The longest text is 22 bytes, as in "-1.23456789012345E-308": a sign,
// 15 digits, the separator, "E", a sign and three exponent digits.
constexpr int kLongestText = 22;

}  // namespace

ResultDigits FifteenDigits(double value) { return DigitsOf(value); }

std::string ResultLayout(bool negative, const ResultDigits& value,
                         char separator) {
  char text[kLongestText];
  return std::string(text, WriteLayout(text, negative, value, separator));
}

std::string ResultNumberText(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const unsigned biased_exponent = static_cast<unsigned>(bits >> 52) & 0x7FF;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);

  if (biased_exponent == 0x7FF) {
    if (fraction != 0) return "NAN";
    return negative ? "-INF" : "INF";
  }
  if (biased_exponent == 0 && fraction == 0) return "0";

  char text[kLongestText];
  char* end = WriteLayout(text, negative, DigitsOf(value), DecimalSeparator());
  return std::string(text, end);
}
