// The text form of a solution value.
#ifndef CALC_MATRIX_APP_RESULT_TEXT_H_
#define CALC_MATRIX_APP_RESULT_TEXT_H_

#include <string>

// `value` rounded to 15 significant digits, trailing zeros dropped, with the
// decimal separator in force: fixed form for magnitudes from 0.0001 to below
// 10^15, otherwise exponent form ("1.5E-5", "1E15"). Zero of either sign is
// "0"; infinities are "INF" and "-INF", NaN is "NAN".
std::string ResultNumberText(double value);

#endif  // CALC_MATRIX_APP_RESULT_TEXT_H_
