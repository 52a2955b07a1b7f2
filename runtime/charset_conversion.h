// Conversion of UTF-16 texts into the locale's character set, without
// raising anything.
//
// The leaf under LocaleText: the error mapping converts its messages with it
// before any error can be raised, and decides itself what a failure means.
#ifndef CALC_MATRIX_RUNTIME_CHARSET_CONVERSION_H_
#define CALC_MATRIX_RUNTIME_CHARSET_CONVERSION_H_

#include <string>
#include <string_view>

// Converts `text` into the character set of the character-type locale in
// force and stores the bytes in `out`. Each UTF-16 unit the set cannot
// represent, or a broken surrogate, becomes one "?". Returns false (`out`
// unspecified) when no converter for that set can be opened or the
// conversion fails otherwise.
bool ConvertToLocaleCharset(std::u16string_view text, std::string& out);

#endif  // CALC_MATRIX_RUNTIME_CHARSET_CONVERSION_H_
