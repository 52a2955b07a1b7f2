// Test entry points of the line reader.
#ifndef CALC_MATRIX_APP_LINE_READER_INTERNAL_H_
#define CALC_MATRIX_APP_LINE_READER_INTERNAL_H_

#include <string_view>

#include "app/string_list.h"

// Replaces `lines` by the lines of a file's content, as LoadLines does once
// the file is read: the text before the first NUL, split at line ends. The
// lines are views into `content`, which must outlive their use.
void SplitContent(std::string_view content, TStringList& lines);

#endif  // CALC_MATRIX_APP_LINE_READER_INTERNAL_H_
