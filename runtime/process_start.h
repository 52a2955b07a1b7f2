// The start-up order of the program and its outermost guard.
//
// The top of the runtime: the one place that knows in which order the
// locale, the floating-point mode, the error mapping, the signal traps and
// the shutdown steps come into force. The program, its test helper
// programs, the test and benchmark mains and the fuzz targets all start
// through it.
#ifndef CALC_MATRIX_RUNTIME_PROCESS_START_H_
#define CALC_MATRIX_RUNTIME_PROCESS_START_H_

// Prepares the process as the program's start-up does before the outermost
// guard: the locale adopted from the environment, the start-up
// floating-point mode, and the error mapping installed (its removal
// registered as the last shutdown step). Not guarded: a failure here ends
// the process with the last-resort line.
void PrepareProcess();

// Runs the whole start-up and `body` inside the outermost guard, then ends
// the process; never returns. In order: PrepareProcess; then, guarded, the
// signal traps (their removal registered as a shutdown step), the locale
// adopted once more for reports, `body(argc, argv)`, and a last check for a
// signal from outside. When `body` returns the process ends with status 0;
// an error that escapes from the guarded steps is reported by
// ReportUncaughtError.
[[noreturn]] void RunProgram(int argc, char** argv,
                             void (*body)(int argc, char** argv));

#endif  // CALC_MATRIX_RUNTIME_PROCESS_START_H_
