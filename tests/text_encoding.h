// Expected texts of the tests, written readably as UTF-8 and turned into the
// bytes a given character set gives them.
#ifndef CALC_MATRIX_TESTS_TEXT_ENCODING_H_
#define CALC_MATRIX_TESTS_TEXT_ENCODING_H_

#include <string>
#include <string_view>

// `utf8` in EUC-JP.
std::string EucJp(std::string_view utf8);

// `utf8` as plain ASCII: every other character becomes one "?".
std::string Ascii(std::string_view utf8);

#endif  // CALC_MATRIX_TESTS_TEXT_ENCODING_H_
