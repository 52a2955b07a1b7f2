// How an equation file becomes lines.
#ifndef CALC_MATRIX_APP_LINE_READER_H_
#define CALC_MATRIX_APP_LINE_READER_H_

#include <string>

#include "app/string_list.h"

// Reads the file at `path` to its end (ReadFileToEnd: regular files, /proc
// and /sys files, pipes and FIFOs) and replaces `lines` by its lines.
// Raises EFOpenError (naming the absolute path and the system's reason) when
// the file cannot be opened or read, or names a directory or a device;
// `lines` is then left unchanged.
//
// LF, CR and CR LF each end one line, so "1\n\r2" and "1\r\r\n2" are three
// lines with an empty one in the middle. A last line without an end counts;
// an end at the very end adds no empty line ("x\n\n" is "x" and ""); an
// empty file has no lines. The first NUL byte ends the content: the bytes of
// its line before it still form a line ("a\0b\nc" is "a"), and nothing
// behind it is looked at. Lines are split off as they are first asked for
// (TStringList::SetLines), so the lines a run never reads cost no memory.
void LoadLines(const std::string& path, TStringList& lines);

#endif  // CALC_MATRIX_APP_LINE_READER_H_
