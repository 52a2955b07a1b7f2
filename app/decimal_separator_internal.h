// Test entry points of the decimal separator.
#ifndef CALC_MATRIX_APP_DECIMAL_SEPARATOR_INTERNAL_H_
#define CALC_MATRIX_APP_DECIMAL_SEPARATOR_INTERNAL_H_

// Sets the separator directly, so that tests can use separators whose
// locales may not be installed. The program itself only sets it through
// ChooseDecimalSeparator.
void SetDecimalSeparator(char separator);

#endif  // CALC_MATRIX_APP_DECIMAL_SEPARATOR_INTERNAL_H_
