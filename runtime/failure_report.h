// How the process ends: the report of an escaped error, the last-resort
// line, and the shutdown steps.
#ifndef CALC_MATRIX_RUNTIME_FAILURE_REPORT_H_
#define CALC_MATRIX_RUNTIME_FAILURE_REPORT_H_

#include <string>

#include "runtime/errors.h"

// The two-line report of `error`, in the locale's character set, at most
// 1023 bytes:
//   <class>がモジュール <module> の <address> で発生しました。
//   <message><closing mark>
std::string FormatFailureReport(const Exception& error);

// Writes the whole report of `error` to standard error and ends the process: by the error's signal when it came from one, otherwise
// with exit status 1.
[[noreturn]] void ReportUncaughtError(const Exception& error);

// Registers a shutdown step. EndProcess runs the registered steps in the
// reverse order of registration.
void AddShutdownStep(void (*step)());

// Runs the shutdown steps, sends `signal_number` to the process when it is
// not 0, then exits with `status`.
[[noreturn]] void EndProcess(int status, int signal_number = 0);

// Writes "Runtime error NNN at XXXXXXXX" to standard error without obtaining
// memory and ends the process with `number` as exit status.
[[noreturn]] void WriteRuntimeErrorLine(int number, const void* address);

#endif  // CALC_MATRIX_RUNTIME_FAILURE_REPORT_H_
