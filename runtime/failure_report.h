// The report of an error that escaped the run: what it says, and how the
// process ends after it.
#ifndef CALC_MATRIX_RUNTIME_FAILURE_REPORT_H_
#define CALC_MATRIX_RUNTIME_FAILURE_REPORT_H_

#include <string>

#include "runtime/errors.h"

// The two-line report of `error`, in the locale's character set, at most
// 1023 bytes:
//   <class>がモジュール <module> の <address> で発生しました。
//   <message><closing mark>
std::string FormatFailureReport(const Exception& error);

// Writes the report of `error` to standard error, retrying until every
// byte is out, and ends the process through EndProcess: by the error's
// signal when it came from one, otherwise with exit status 1. Signals from
// outside are no longer honoured from its start, but for one: the second
// SIGINT or SIGQUIT (counting the one the error came from, or one that
// landed while it was on its way) ends the process at once with exit
// status 1. When the report cannot be made, the last-resort line for
// number 217 at the error's address ends the process instead.
[[noreturn]] void ReportUncaughtError(const Exception& error);

#endif  // CALC_MATRIX_RUNTIME_FAILURE_REPORT_H_
