#include "runtime/signal_traps.h"

#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/fault_context.h"
#include "runtime/locale_text.h"

namespace signal_traps_internal {
std::atomic<int> g_pending_signal{0};
}  // namespace signal_traps_internal

namespace {

using signal_traps_internal::g_pending_signal;

// States of g_pending_signal besides 0 and a signal number.
constexpr int kRecording = -1;  // a trap is filling in g_pending
constexpr int kClosed = -2;     // an error is on its way: signals dropped

// A signal from outside that arrives while an earlier error is on its way
// to the outermost guard, or is being reported, is dropped and never raised
// later; only a second interrupt during the report ends the process (see
// g_interrupts_seen). g_pending_signal goes to kClosed when a pending
// signal is raised and when ReportUncaughtError starts (DropPendingSignals);
// from then on the trap records nothing, and whatever was pending is gone. An
// error not from a signal leaves it open while unwinding, but no check lies on
// that way (destructors make none), and should one be reached from a clean-up
// step after all, RaisePendingSignal drops the signal while an exception is
// in flight. Once closed it stays closed: every error ends the process.

// How many SIGINT and SIGQUIT have come from outside, and whether the
// report of an error has begun: from then on the second of them ends the
// process (DropPendingSignals).
std::atomic<int> g_interrupts_seen{0};
std::atomic<bool> g_reporting{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The descriptor of the call between BeginInterruptibleCall and
// EndInterruptibleCall, or -1; and the file status flags the trap found
// there before it added O_NONBLOCK, or -1 when it added nothing.
std::atomic<int> g_interruptible_fd{-1};
std::atomic<int> g_flags_before_trap{-1};

struct TrapEntry {
  int signal;
  struct sigaction previous;  // the disposition our trap replaced
  bool installed;
};

TrapEntry g_traps[] = {
    {SIGINT, {}, false}, {SIGFPE, {}, false}, {SIGSEGV, {}, false},
    {SIGILL, {}, false}, {SIGBUS, {}, false}, {SIGQUIT, {}, false},
};

// What a trap hands to the routine that raises its error.
struct SignalRecord {
  ErrorKind kind;
  int signal;
  const void* code;  // the interrupted instruction
  const void* data;  // the address it touched; null for a signal from outside
};

// The fault being redirected. Written by the trap just before it returns
// into calc_signal_trampoline, read there; a second fault cannot come in
// between, since nothing else runs.
SignalRecord g_fault;

// The signal from outside waiting for the next CheckPendingSignal. Only the
// trap that moved g_pending_signal from 0 to kRecording writes it; it is
// read only while g_pending_signal holds a signal number.
SignalRecord g_pending;

// The kind of a signal sent from outside (by kill, sigqueue or the
// terminal), which names no fault: interrupt and quit are themselves, and a
// fault signal counts as the kind of a fault whose cause is unknown.
ErrorKind KindOfOutsideSignal(int signal) {
  switch (signal) {
    case SIGINT:
      return ErrorKind::kControlC;
    case SIGQUIT:
      return ErrorKind::kQuit;
    case SIGFPE:
      return ErrorKind::kInvalidOp;
    default:  // SIGSEGV, SIGBUS, SIGILL
      return ErrorKind::kAccessViolation;
  }
}

// Makes the descriptor of the call between BeginInterruptibleCall and
// EndInterruptibleCall non-blocking, so that the call, made or about to
// be, returns at once. errno is kept for the interrupted code.
void CutInterruptibleCallShort() {
  const int fd = g_interruptible_fd.load();
  if (fd < 0 || g_flags_before_trap.load() >= 0) return;
  const int saved_errno = errno;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0 &&
      fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0)
    g_flags_before_trap.store(flags);
  errno = saved_errno;
}

void Trap(int signal, siginfo_t* info, void* context_pointer) {
  auto* context = static_cast<ucontext_t*>(context_pointer);
  const void* code = InterruptedInstruction(*context);

  // The kernel sends the fault signals with a positive si_code when an
  // instruction faulted; kill gives SI_USER (0), sigqueue SI_QUEUE (< 0).
  // SIGINT and SIGQUIT from a terminal come with SI_KERNEL, so they are
  // told apart by the signal.
  const bool instruction_fault =
      signal != SIGINT && signal != SIGQUIT && info->si_code > 0;

  if (instruction_fault) {
    g_fault = {KindOfInstructionFault(signal, *info, *context), signal, code,
               info->si_addr};
    ResumeInTrampoline(signal, *context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return;
  }

  if (signal == SIGINT || signal == SIGQUIT) {
    const int earlier =
        g_interrupts_seen.fetch_add(1, std::memory_order_relaxed);
    // The report waits on standard error, and the user interrupts again:
    // end now, keeping what was written.
    if (earlier > 0 && g_reporting.load(std::memory_order_relaxed)) _exit(1);
  }

  // From outside: record it unless one is pending already or an error is
  // on its way (then it is dropped, not kept for later).
  int expected = 0;
  if (!g_pending_signal.compare_exchange_strong(expected, kRecording)) return;
  g_pending = {KindOfOutsideSignal(signal), signal, code, nullptr};
  g_pending_signal.store(signal, std::memory_order_release);
  CutInterruptibleCallShort();
}

// Raises the error of `record`, faults and signals from outside alike.
[[noreturn]] void RaiseSignalError(const SignalRecord& record) {
  RaiseFromSignal(record.kind, record.signal, record.code, record.data);
}

// An error is on its way to the outermost guard or being reported.
bool ErrorInFlight() {
  return g_pending_signal.load(std::memory_order_relaxed) == kClosed ||
         std::uncaught_exceptions() > 0;
}

}  // namespace

// Reached from the trampoline of ResumeInTrampoline, in ordinary execution,
// with the faulting instruction as return address.
extern "C" void calc_raise_trapped_fault() {
  const SignalRecord fault = g_fault;
  if (ErrorInFlight()) {
    // A fault in a clean-up step or in the report itself: a second error
    // cannot be raised now. End by the signal with its default action.
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(fault.signal, &default_action, nullptr);
    raise(fault.signal);
    _exit(1);
  }
  RaiseSignalError(fault);
}

void signal_traps_internal::RaisePendingSignal() {
  const int signal = g_pending_signal.load(std::memory_order_acquire);
  if (signal <= 0) return;
  const SignalRecord pending = g_pending;
  // The error is on its way from here: later interrupts are dropped.
  g_pending_signal.store(kClosed, std::memory_order_relaxed);
  // A check reached from a clean-up step of an earlier error drops the
  // signal; raising it there would end the process in std::terminate.
  if (std::uncaught_exceptions() > 0) return;
  RaiseSignalError(pending);
}

void DropPendingSignals() {
  g_pending_signal.store(kClosed, std::memory_order_relaxed);
  g_reporting.store(true);
  if (g_interrupts_seen.load() > 1) _exit(1);
}

void BeginInterruptibleCall(int fd) {
  g_interruptible_fd.store(fd);
  if (!SignalPending()) return;
  EndInterruptibleCall();
  signal_traps_internal::RaisePendingSignal();
}

void EndInterruptibleCall() {
  // Once the descriptor is gone the trap leaves the flags alone: those it
  // changed before are all there is to give back.
  const int fd = g_interruptible_fd.exchange(-1);
  const int flags = g_flags_before_trap.exchange(-1);
  if (flags < 0) return;
  const int saved_errno = errno;
  fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
}

void TrapSignals() {
  struct sigaction action = {};
  action.sa_sigaction = Trap;
  // No SA_RESTART: a blocking call returns EINTR, and the caller raises the
  // pending error instead of waiting on.
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGQUIT);
  for (TrapEntry& entry : g_traps) {
    if (sigaction(entry.signal, &action, &entry.previous) != 0)
      Raise(Exception(LocaleText(u"sigaction 呼び出しに失敗しました。")));
    entry.installed = true;
  }
}

void RestoreSignals() {
  for (TrapEntry& entry : g_traps) {
    if (!entry.installed) continue;
    entry.installed = false;
    struct sigaction current;
    if (sigaction(entry.signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == Trap)
      sigaction(entry.signal, &entry.previous, nullptr);
  }
}
