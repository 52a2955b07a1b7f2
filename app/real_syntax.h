// The syntax of a real number in an equation file, and the making of its
// double from its digit value: what every way of reading a real shares.
// Each way differs only in how it builds the value of the digits.
#ifndef CALC_MATRIX_APP_REAL_SYNTAX_H_
#define CALC_MATRIX_APP_REAL_SYNTAX_H_

#include <cstddef>
#include <string_view>

#include "app/byte_search.h"
#include "app/decimal_scale.h"
#include "runtime/error_kinds.h"

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The first byte in [p, end) that is not a space (0x20), or `end`.
inline const char* SkipSpaces(const char* p, const char* end) {
  return TakeInStretches(p, end, [](const char* q, const char* stop) {
    while (q < stop && *q == ' ') ++q;
    return q;
  });
}

inline unsigned DigitValue(char c) {
  return static_cast<unsigned char>(c - '0');
}

// What the syntax of a real number yields besides its digits.
struct RealSyntax {
  bool negative = false;
  std::ptrdiff_t fraction_digit_count = 0;
  int exponent = 0;  // with its sign, -4999 .. 4999
};

// Scans `field` as a real number. Each run of integer or fraction digits is
// handed to `digits` (digits.Take), which consumes it and builds the value
// in the same pass, in stretches (TakeInStretches). Returns false when the
// field breaks the syntax; what `digits` was given is then of no use.
template <class DigitValueBuilder>
inline bool ScanReal(std::string_view field, char separator, RealSyntax& syntax,
                     DigitValueBuilder& digits) {
  const char* p = field.data();
  const char* const end = p + field.size();
  p = SkipSpaces(p, end);
  if (p < end && (*p == '+' || *p == '-')) {
    syntax.negative = *p == '-';
    ++p;
  }
  const char* const number_start = p;
  p = digits.Take(p, end);
  if (p < end && *p == separator) {
    ++p;
    const char* const fraction_start = p;
    p = digits.Take(p, end);
    syntax.fraction_digit_count = p - fraction_start;
  }
  if (p == number_start) return false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    // Digits are taken while the exponent is below 500, so it stays below
    // 5000; a further digit is left over and rejects the field below.
    // Leading zeros may be any number.
    int exponent = 0;
    p = TakeInStretches(p, end, [&exponent](const char* q, const char* stop) {
      for (; q < stop && exponent < 500 && IsDigit(*q); ++q)
        exponent = exponent * 10 + static_cast<int>(DigitValue(*q));
      return q;
    });
    syntax.exponent = exponent_negative ? -exponent : exponent;
  }
  return SkipSpaces(p, end) == end;
}

// The double of a scanned number whose digits make `v`, or false when it
// lies beyond the extended range; raises EOverflow beyond the double range.
// Inline, so that the usual number, scaled by one factor, keeps its value
// in a register all the way.
[[gnu::always_inline]] inline bool FinishReal(Extended v,
                                              const RealSyntax& syntax,
                                              double& value) {
  // Too many digits overflow the extended format already here; that
  // rejects the field even when the scaling below would give 0.
  if (IsInf(v)) return false;

  // k = exponent - fraction digits. Everything at or below -5120 scales to
  // 0, so k is clamped there to fit an int whatever the fraction's length.
  const std::ptrdiff_t k = syntax.exponent - syntax.fraction_digit_count;
  if (k > -32 && k < 32)
    v = ScaleBySmallPowerOfTen(v, static_cast<int>(k));
  else
    v = ScaleByPowerOfTen(v, k < -5120 ? -5120 : static_cast<int>(k));
  if (syntax.negative) v = -v;
  if (IsInf(v)) return false;

  const double result = ToDouble(v);
  if (__builtin_isinf(result)) {
    RaiseFloatOverflow();
  }
  value = result;
  return true;
}

#endif  // CALC_MATRIX_APP_REAL_SYNTAX_H_
