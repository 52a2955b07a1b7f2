// System calls cut short by a trapped signal.
#ifndef CALC_MATRIX_RUNTIME_INTERRUPTED_CALLS_H_
#define CALC_MATRIX_RUNTIME_INTERRUPTED_CALLS_H_

#include <cerrno>

#include "runtime/signal_traps.h"

// Runs `call`, a system call that returns a negative value and sets errno
// when it fails, until it is not cut short by a signal. The traps are
// installed without SA_RESTART, so a blocked call returns EINTR when a
// signal arrives: the error of that signal is raised here, and the call is
// repeated only when none is pending (the signal was dropped, or is not
// one the program traps). Returns the call's last result, with errno as the
// call left it.
template <class Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    CheckPendingSignal();
  }
}

#endif  // CALC_MATRIX_RUNTIME_INTERRUPTED_CALLS_H_
