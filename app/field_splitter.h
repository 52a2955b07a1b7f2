// How a line of an equation file becomes fields.
#ifndef CALC_MATRIX_APP_FIELD_SPLITTER_H_
#define CALC_MATRIX_APP_FIELD_SPLITTER_H_

#include <cstdint>
#include <string_view>

#include "app/string_list.h"

// Replaces `fields` by the fields of `line`. Blank bytes are 0x01 to 0x20
// (NUL is not blank). Fields are views into `line` (but for those made of
// new bytes, below), so `line` must outlive their use.
//
// Outside quotes, a comma or a run of blanks separates two fields, and
// blanks next to a comma belong to no field. Two commas with only blanks
// between them give an empty field ("1 , , 2" is "1", "", "2"), and so does
// a comma first in the line (",a" is "", "a"). A comma that is the line's
// last byte gives an empty last field, but a comma followed by blanks does
// not: "a," is "a" and "", while "a, " is "a" alone. An empty or all-blank
// line has no fields.
//
// A field that starts with a double quote runs to the next lone double
// quote; inside it commas and blanks are content and two double quotes
// stand for one. Without a closing quote it takes the rest of the line. The
// next field starts at the next non-blank byte behind the closing quote,
// with or without a comma: the line '"1"2' is the fields '1' and '2'. A
// double quote inside a plain field is an ordinary byte: '1"2' is one field.
//
// Only the first `max_fields` fields are kept, and the line is not looked
// at beyond the last of them. An interrupt is raised while a long line is
// split.
void SplitFields(std::string_view line, TStringList& fields,
                 int32_t max_fields = INT32_MAX);

#endif  // CALC_MATRIX_APP_FIELD_SPLITTER_H_
