// Test entry points of the result text: ResultNumberText is made of two
// steps with contracts of their own, the digits (FifteenDigits), then their
// layout (ResultLayout).
#ifndef CALC_MATRIX_APP_RESULT_TEXT_INTERNAL_H_
#define CALC_MATRIX_APP_RESULT_TEXT_INTERNAL_H_

#include <string>

// The significant digits of a value and the place of its decimal point:
// |value| is about 0.d[0] d[1] ... d[count-1] x 10^exponent. So 4.5 is
// {"45", 2, 1}, 1E15 is {"1", 1, 16} and 0.00012345 is {"12345", 5, -3}.
struct ResultDigits {
  char digits[15];  // ASCII digits; digits[0] is never '0', nor is
                    // digits[count - 1]; the bytes after them are unused
  int count;        // 1 .. 15
  int exponent;     // -323 .. 309
};

// The digits of a finite nonzero `value` (its sign is ignored): |value| is
// scaled by a power of ten in the extended format (ScaleByPowerOfTen) to an
// integer of exactly 18 digits, rounded to nearest with ties to even; those
// 18 digits are rounded half up at the 16th to 15 digits (a carry out of
// the first digit gives "1" and raises the exponent), and trailing zeros
// are dropped. Not defined for zero, infinities and NaN.
ResultDigits FifteenDigits(double value);

// The text of `value`'s digits with `separator` as decimal separator, after
// a "-" when `negative`:
//  - exponent > 15 or exponent < -3: the first digit, then the separator
//    and the other digits when there are any, then "E" and exponent - 1 in
//    decimal, with "-" when negative and without leading zeros ("1E15",
//    "-1,5E-5");
//  - 1 <= exponent <= 15: the first `exponent` digits (zeros appended when
//    there are fewer), then the separator and the rest when there is a
//    rest ("120", "4,5");
//  - -3 <= exponent <= 0: "0", the separator, -exponent zeros, the digits
//    ("0,00012345").
std::string ResultLayout(bool negative, const ResultDigits& value,
                         char separator);

#endif  // CALC_MATRIX_APP_RESULT_TEXT_INTERNAL_H_
