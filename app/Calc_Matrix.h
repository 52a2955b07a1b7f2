// The run of the solver on one equation file.
#ifndef CALC_MATRIX_APP_CALC_MATRIX_H_
#define CALC_MATRIX_APP_CALC_MATRIX_H_

#include <string>

// Loads and checks the equation file at `path`, solves the system and prints
// the solution values, one per line, or exactly one message line for a
// foreseen problem with the file. Errors (a file that cannot be opened, a
// first line without fields, storage, overflow, a failed write) pass out
// after everything the run created has been released.
void Calc(const std::string& path);

#endif  // CALC_MATRIX_APP_CALC_MATRIX_H_
