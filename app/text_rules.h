// How the bytes of an equation file become lines, fields and numbers.
#ifndef CALC_MATRIX_APP_TEXT_RULES_H_
#define CALC_MATRIX_APP_TEXT_RULES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/string_list.h"

// Reads the whole file at `path` and replaces `lines` by its lines: LF, CR
// and CR LF end a line, and the first NUL byte ends the content. Raises
// EFOpenError (naming the absolute path and the system's reason) when the
// file cannot be opened or read, or names no regular file; `lines` is then
// left unchanged.
void LoadLines(const std::string& path, TStringList& lines);

// Replaces `fields` by the fields of `line`: separated by commas and blank
// bytes (0x01 to 0x20), with optional double quotes around a field.
void SplitFields(std::string_view line, TStringList& fields);

// The field as a 32-bit signed integer (decimal, or hexadecimal after "$",
// "x", "X", "0x" or "0X"), or `default_value` when it is no integer.
int32_t ParseInteger(std::string_view field, int32_t default_value);

// Reads the field as a double. Returns false, leaving `value` unchanged, when
// the field is no number or lies beyond the extended range; raises EOverflow
// when it is a number beyond the double range.
bool TryParseReal(std::string_view field, double& value);

#endif  // CALC_MATRIX_APP_TEXT_RULES_H_
