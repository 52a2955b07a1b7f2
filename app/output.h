// Lines on standard output.
#ifndef CALC_MATRIX_APP_OUTPUT_H_
#define CALC_MATRIX_APP_OUTPUT_H_

#include <string_view>

// Writes `text` and a line feed to file descriptor 1 and hands them to the
// system at once, so that every line printed before a later error is out
// before that error is reported. A failed write raises EInOutError with the
// system's error number. An interrupt raises its error between the parts
// of a line written in parts, and while the line waits for the reader of a
// pipe, FIFO, socket or terminal, however close before the wait it comes,
// whether or not the line can be written without waiting there.
void PrintLine(std::string_view text);

#endif  // CALC_MATRIX_APP_OUTPUT_H_
