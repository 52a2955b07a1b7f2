// Traps for SIGINT, SIGFPE, SIGSEGV, SIGILL, SIGBUS and SIGQUIT.
//
// A trapped signal never raises anything inside the trap. It picks the
// error kind and arranges for the error to be raised in ordinary execution:
//
//  - A fault of an instruction of the program (the kernel sent SIGFPE,
//    SIGSEGV, SIGBUS or SIGILL because an instruction failed) is raised at
//    that instruction: the trap redirects the interrupted context into a
//    routine that raises the error as if the faulting instruction had, so the
//    clean-up of every interrupted frame runs as for any other error
//    (fault_context.h does what depends on the processor). This needs the
//    whole program built with -fnon-call-exceptions (every instruction that
//    can fault may throw) and, on x86-64, -mno-red-zone (the trap pushes a
//    return address below the interrupted stack pointer).
//
//  - A signal sent from outside (SIGINT, SIGQUIT, or a fault signal sent by
//    kill or sigqueue) may interrupt any instruction, inside malloc or the C
//    library too, where raising is not safe. The trap only records it as
//    pending; the program raises it at its next safe point: a call of
//    CheckPendingSignal in the loops that read, split, eliminate and print,
//    and at every blocking call that returns EINTR.
//
// Errors from a trap carry the signal number, so that EndProcess ends the
// process by the same signal after RestoreSignals.
#ifndef CALC_MATRIX_RUNTIME_SIGNAL_TRAPS_H_
#define CALC_MATRIX_RUNTIME_SIGNAL_TRAPS_H_

#include <atomic>

// Installs the six traps, saving the dispositions they replace. Raises
// Exception when sigaction refuses one; the traps installed before it stay
// until RestoreSignals.
void TrapSignals();

// Gives each signal back its saved disposition where our trap is still its
// handler.
void RestoreSignals();

// Stops honouring signals from outside: one pending now is dropped, and
// those arriving later raise nothing. Called when an error is about to be
// reported, so that an interrupt during the report or the shutdown steps
// cannot start a second error. SIGINT and SIGQUIT still count: the second
// of them since the process started ends it at once with exit status 1,
// whatever the first landed on (the error being reported, or its way to
// the report), so that a user can always stop a report that waits on a
// stalled standard error. When two have come already, that happens here.
void DropPendingSignals();

// Brackets a system call on `fd` that can wait on another process and
// that no wait in ppoll can come before (a blocking write whose room
// cannot be known). BeginInterruptibleCall raises the error of a pending
// signal from outside. From then until EndInterruptibleCall, a signal from
// outside that the trap records, in the instant before the call too, makes
// fd's file description non-blocking, so that the call returns at once
// (EAGAIN, or the bytes that fitted) instead of waiting with the signal
// unraised; EndInterruptibleCall gives the description back its flags and
// leaves errno as the call left it.
void BeginInterruptibleCall(int fd);
void EndInterruptibleCall();

namespace signal_traps_internal {

// 0: nothing pending; > 0: the number of the pending signal; < 0: a trap is
// recording one, or signals from outside are no longer honoured.
extern std::atomic<int> g_pending_signal;
static_assert(std::atomic<int>::is_always_lock_free);

// Raises the error of the pending signal (cold path of CheckPendingSignal).
void RaisePendingSignal();

}  // namespace signal_traps_internal

// Whether a signal from outside waits to be raised.
inline bool SignalPending() {
  return signal_traps_internal::g_pending_signal.load(
             std::memory_order_relaxed) > 0;
}

// Raises the error of a signal that arrived from outside since the last
// check, if any. One load and a branch: cheap enough for once per line or
// row, not for an innermost arithmetic loop.
inline void CheckPendingSignal() {
  if (SignalPending()) [[unlikely]]
    signal_traps_internal::RaisePendingSignal();
}

#endif  // CALC_MATRIX_RUNTIME_SIGNAL_TRAPS_H_
