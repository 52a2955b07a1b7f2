// The lines of an equation file's text, taken one at a time.
#ifndef CALC_MATRIX_APP_LINE_CURSOR_H_
#define CALC_MATRIX_APP_LINE_CURSOR_H_

#include <cstdint>
#include <string_view>

// Walks the lines of a text that holds no NUL. LF, CR and CR LF each end
// one line, so "1\n\r2" and "1\r\r\n2" are three lines with an empty one in
// the middle; a last line without an end counts; an end at the very end
// adds no empty line; an empty text has no lines. The lines are views into
// the text. Long lines are searched in stretches, between which a pending
// interrupt is raised.
class LineCursor {
 public:
  LineCursor() = default;  // at the end of an empty text
  explicit LineCursor(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()) {}

  bool AtEnd() const { return p_ == end_; }
  // The next line. Must not be called at the end.
  std::string_view Next();
  // How many lines are left, counted without taking them.
  int64_t CountLeft() const;

 private:
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  // The first LF at or behind p_ (end_ when none), or null before the
  // first search. Remembered between lines, so that a text without LF is
  // searched for it once, and a CR is searched for only up to it: in a text
  // of LF line ends that search passes over a line the search for its LF
  // has just brought into the cache.
  const char* next_lf_ = nullptr;
};

#endif  // CALC_MATRIX_APP_LINE_CURSOR_H_
