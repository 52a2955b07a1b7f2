// Texts of the error classes in the locale's character set.
#ifndef CALC_MATRIX_RUNTIME_LOCALE_TEXT_H_
#define CALC_MATRIX_RUNTIME_LOCALE_TEXT_H_

#include <string>
#include <string_view>

// Converts a UTF-16 text into the character set of the character-type
// locale in force. Each unit the set cannot represent becomes one "?".
// Raises ECodesetConversion (through RaiseKind) when the text cannot be
// converted otherwise: no converter for the set, or a failed conversion.
std::string LocaleText(std::u16string_view text);

// Adopts the locale of the environment once more for the rest of the run.
// When its character set is plain ASCII ("ANSI_X3.4-1968"), the
// character-type category alone is set to "en_US" where that locale exists.
void AdoptLocaleForReports();

#endif  // CALC_MATRIX_RUNTIME_LOCALE_TEXT_H_
