// Reading a system of linear equations out of the lines of an equation file.
#ifndef CALC_MATRIX_APP_SYSTEM_READER_H_
#define CALC_MATRIX_APP_SYSTEM_READER_H_

#include <cstdint>
#include <memory>

#include "app/string_list.h"
#include "core/Matrix.h"

// The first problem found in the lines, in the order a run tests for them.
enum class SystemProblem {
  kNone,           // the system holds every number of the file
  kNoLines,        // an empty file: nothing to solve and nothing to say
  kTooFewLines,    // fewer than FCount + 1 lines
  kTooFewColumns,  // equation `row` has fewer than FCount + 1 fields
  kNotANumber,     // field `column` of equation `row` is no number
};

struct SystemReading {
  SystemProblem problem = SystemProblem::kNone;
  int32_t row = 0;     // from 0, the equation on line row + 1
  int32_t column = 0;  // from 0
  // The system made for the file's n, null for an empty file; it holds
  // every coefficient and right-hand side when `problem` is kNone.
  std::unique_ptr<TSimultaneousEquations> system;
};

// Reads the system out of `lines`: n from the first field of line 0, read
// by ParseInteger with the default 1, then a TSimultaneousEquations for n,
// then equation i (0 .. FCount - 1) from line i + 1, whose fields 0 .. FCount -
// 1 are the coefficients and field FCount the right-hand side, read by
// TryParseReal. Further fields and lines are ignored. Stops at the first
// problem. `fields` is the list every line is split into; what it holds
// afterwards is of no use.
//
// Raises, as the steps do: EStringListError for a first line without
// fields; ERangeError or EOutOfMemory for a system that cannot be stored;
// EOverflow for a number beyond the double range; the error of a signal
// from outside, checked between lines.
SystemReading ReadSystem(const TStringList& lines, TStringList& fields);

#endif  // CALC_MATRIX_APP_SYSTEM_READER_H_
