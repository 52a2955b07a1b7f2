// Parts of the text rules that tests reach beyond the public interface.
#ifndef CALC_MATRIX_APP_TEXT_RULES_INTERNAL_H_
#define CALC_MATRIX_APP_TEXT_RULES_INTERNAL_H_

#include <string_view>

#include "app/string_list.h"

// TryParseReal with the digit value built by the straightforward extended
// loop alone (v = v * 10 + digit for every digit, each step rounded), with
// no integer fast path. Same syntax, scaling, rejection and overflow rules;
// it serves as the reference that TryParseReal must match bit for bit.
bool TryParseRealPlain(std::string_view field, double& value);

// Replaces `lines` by the lines of a file's content, as LoadLines does once
// the file is read: the first NUL byte ends the content. The lines are views
// into `content`, which must outlive their use.
void SplitContent(std::string_view content, TStringList& lines);

#endif  // CALC_MATRIX_APP_TEXT_RULES_INTERNAL_H_
