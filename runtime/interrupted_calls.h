// System calls that wait, and the trapped signals that must cut them short.
//
// A signal from outside is recorded by its trap and raised at the next
// check. A call that waits on another process (the opening or reading of a
// pipe or FIFO, a write to a full one or to a stalled terminal, the opening
// of a file another process holds a lease on) would keep a signal recorded
// just before it waiting as long as the call does, so such waits happen
// only in WaitUntilReady and PauseBeforeRetrying, where SIGINT and SIGQUIT
// are let in by the wait itself, or in a call that BeginInterruptibleCall
// and EndInterruptibleCall (signal_traps.h) bracket, which such a signal
// makes return at once.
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

// Waits until file descriptor `fd` is ready for `events` (POLLIN, POLLOUT)
// or has hung up, and raises the error of a signal from outside that is
// pending or arrives meanwhile. SIGINT and SIGQUIT are blocked from the
// last check until the wait begins, and the wait unblocks them atomically
// (ppoll), so a signal that lands in between cuts the wait short at once.
// Returns early, without raising, when a signal that raises nothing cut it
// short; callers wait again when they find nothing to do.
void WaitUntilReady(int fd, short events);

// How long PauseBeforeRetrying waits.
constexpr long kRetryPauseMs = 10;

// Waits kRetryPauseMs, for a call that gave EAGAIN on something the system
// cannot wait on (a file under another process's lease, a file whose reads
// say "try again" while it polls as ready), so that the call is retried
// without spinning. Raises the error of a signal from outside as
// WaitUntilReady does.
void PauseBeforeRetrying();

#endif  // CALC_MATRIX_RUNTIME_INTERRUPTED_CALLS_H_
