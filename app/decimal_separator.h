// The decimal separator: one byte, process-wide, chosen once at start-up
// from the numeric locale; read by the reading of numbers (TryParseReal)
// and by the printing of results (ResultNumberText).
#ifndef CALC_MATRIX_APP_DECIMAL_SEPARATOR_H_
#define CALC_MATRIX_APP_DECIMAL_SEPARATOR_H_

namespace decimal_separator_internal {
// "." until chosen, as in the "C" locale.
extern char g_separator;
}  // namespace decimal_separator_internal

// Sets the separator from the numeric locale in force: the first byte of
// its radix string, or "." when that is empty.
void ChooseDecimalSeparator();

// Read once per field or printed value: one load.
inline char DecimalSeparator() {
  return decimal_separator_internal::g_separator;
}

#endif  // CALC_MATRIX_APP_DECIMAL_SEPARATOR_H_
