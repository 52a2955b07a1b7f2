// What the program does with its command line once the process is set up.
#ifndef CALC_MATRIX_APP_COMMAND_LINE_H_
#define CALC_MATRIX_APP_COMMAND_LINE_H_

// Chooses the decimal separator from the locale, then runs Calc on argument
// 1 (the empty path when there is none; further arguments are ignored).
// Runs inside the outermost guard (RunProgram), which reports what escapes.
void RunCommandLine(int argc, char** argv);

#endif  // CALC_MATRIX_APP_COMMAND_LINE_H_
