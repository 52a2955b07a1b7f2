#include "runtime/signal_traps.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <exception>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/locale_text.h"

#if !defined(__x86_64__) || !defined(__linux__)
#error "the signal traps read and rewrite the x86-64 Linux signal context"
#endif

namespace signal_traps_internal {
std::atomic<int> g_pending_signal{0};
}  // namespace signal_traps_internal

// The routine a redirected fault continues in (defined below in assembly),
// and the C++ routine it calls.
extern "C" void calc_signal_trampoline();
extern "C" [[noreturn]] void calc_raise_trapped_fault();

namespace {

using signal_traps_internal::g_pending_signal;

// States of g_pending_signal besides 0 and a signal number.
constexpr int kRecording = -1;  // a trap is filling in g_pending
constexpr int kClosed = -2;     // an error is on its way: signals dropped

// A signal from outside that arrives while an earlier error is on its way
// to the outermost guard, or is being reported, is dropped and never raised
// later; only too many interrupts during the report end the process (see
// g_interrupts_tolerated). g_pending_signal goes to kClosed when a pending
// signal is raised and when ReportUncaughtError starts (DropPendingSignals);
// from then on the trap records nothing, and whatever was pending is gone. An
// error not from a signal leaves it open while unwinding, but no check lies on
// that way (destructors make none), and should one be reached from a clean-up
// step after all, RaisePendingSignal drops the signal while an exception is
// in flight. Once closed it stays closed: every error ends the process.

// How many more SIGINT and SIGQUIT the process lets pass while closed; the
// next one ends it. Unlimited until the report of an error begins.
std::atomic<int> g_interrupts_tolerated{INT_MAX};
static_assert(std::atomic<int>::is_always_lock_free);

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

// Processor trap numbers of the x86 exceptions (REG_TRAPNO).
constexpr long kDivideError = 0;
constexpr long kOverflowTrap = 4;
constexpr long kBoundRange = 5;
constexpr long kInvalidOpcode = 6;
constexpr long kCoprocessorOverrun = 9;
constexpr long kStackFault = 12;
constexpr long kFloatingPointError = 16;
constexpr long kSimdFloatingPoint = 19;
// A signal sent by a process comes with no trap of its own; the context's
// trap number is a stale one then and is not read.
constexpr long kNoTrap = -1;

// Exception flags; the x87 status word and MXCSR share this layout.
constexpr unsigned kInvalidFlag = 0x01;
constexpr unsigned kZeroDivideFlag = 0x04;
constexpr unsigned kOverflowFlag = 0x08;
constexpr unsigned kUnderflowFlag = 0x10;
constexpr unsigned kAllFlags = 0x3F;
// MXCSR holds the mask bit of each flag 7 places higher.
constexpr int kMxcsrMaskShift = 7;

// The first set flag in the order invalid, zero divide, overflow,
// underflow. Precision alone, or no flag, counts as an invalid operation;
// the denormal flag is never looked at, as that condition never traps.
ErrorKind KindOfFloatFlags(unsigned flags) {
  if (flags & kInvalidFlag) return ErrorKind::kInvalidOp;
  if (flags & kZeroDivideFlag) return ErrorKind::kZeroDivide;
  if (flags & kOverflowFlag) return ErrorKind::kOverflow;
  if (flags & kUnderflowFlag) return ErrorKind::kUnderflow;
  return ErrorKind::kInvalidOp;
}

ErrorKind KindOfFloatFault(long trap, const ucontext_t* context) {
  const _libc_fpstate* fp =
      context != nullptr ? context->uc_mcontext.fpregs : nullptr;
  switch (trap) {
    case kDivideError:
      return ErrorKind::kDivByZero;
    case kFloatingPointError:
      // x87: the flags accumulated since they were last cleared.
      return KindOfFloatFlags(fp != nullptr ? fp->swd : 0);
    case kSimdFloatingPoint: {
      // SSE flags are sticky and the program never clears them between
      // masked operations, so the flags whose exception is unmasked (one of
      // which caused this trap) come first; all flags only if none is.
      const unsigned mxcsr = fp != nullptr ? fp->mxcsr : 0;
      const unsigned unmasked = mxcsr & ~(mxcsr >> kMxcsrMaskShift) & kAllFlags;
      return KindOfFloatFlags(unmasked != 0 ? unmasked : mxcsr);
    }
    case kCoprocessorOverrun:
    default:
      return ErrorKind::kInvalidOp;
  }
}

ErrorKind KindOfSignal(int signal, long trap, const ucontext_t* context) {
  switch (signal) {
    case SIGINT:
      return ErrorKind::kControlC;
    case SIGQUIT:
      return ErrorKind::kQuit;
    case SIGFPE:
      return KindOfFloatFault(trap, context);
    default:  // SIGSEGV, SIGBUS, SIGILL
      switch (trap) {
        case kOverflowTrap:
          return ErrorKind::kIntOverflow;
        case kBoundRange:
          return ErrorKind::kRangeError;
        case kInvalidOpcode:
          return ErrorKind::kPrivilege;
        case kStackFault:
          return ErrorKind::kStackOverflow;
        default:
          return ErrorKind::kAccessViolation;
      }
  }
}

// Clears the pending x87 exception in the saved state, so that no x87
// instruction between the return from the trap and the reset of the unit
// faults again: exception flags, stack fault, error summary and busy bits.
void ClearSavedX87Exception(ucontext_t* context) {
  if (context->uc_mcontext.fpregs != nullptr)
    context->uc_mcontext.fpregs->swd &= ~0x80FFu;
}

void Trap(int signal, siginfo_t* info, void* context_pointer) {
  auto* context = static_cast<ucontext_t*>(context_pointer);
  greg_t* registers = context->uc_mcontext.gregs;
  const void* code = reinterpret_cast<const void*>(registers[REG_RIP]);

  // The kernel sends the fault signals with a positive si_code when an
  // instruction faulted; kill gives SI_USER (0), sigqueue SI_QUEUE (< 0).
  // SIGINT and SIGQUIT from a terminal come with SI_KERNEL, so they are
  // told apart by the signal.
  const bool instruction_fault =
      signal != SIGINT && signal != SIGQUIT && info->si_code > 0;

  if (instruction_fault) {
    // Resume as if the faulting instruction had called
    // calc_signal_trampoline: its address becomes the return address on
    // the interrupted stack (safe without a red zone below the stack
    // pointer), and the trampoline raises the error from there. The
    // unwinder then walks from the trampoline into the faulting frame at
    // that very instruction, whose clean-up -fnon-call-exceptions has
    // described, and on to its callers.
    g_fault = {KindOfSignal(signal, registers[REG_TRAPNO], context), signal,
               code, info->si_addr};
    if (signal == SIGFPE) ClearSavedX87Exception(context);
    greg_t stack = registers[REG_RSP] - static_cast<greg_t>(sizeof(greg_t));
    *reinterpret_cast<greg_t*>(stack) = registers[REG_RIP];
    registers[REG_RSP] = stack;
    registers[REG_RIP] = reinterpret_cast<greg_t>(&calc_signal_trampoline);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return;
  }

  // From outside: record it unless one is pending already or an error is
  // on its way (then it is dropped, not kept for later).
  int expected = 0;
  if (!g_pending_signal.compare_exchange_strong(expected, kRecording)) {
    // The report waits on standard error, and the user interrupts again:
    // end now, keeping what was written.
    if (expected == kClosed && (signal == SIGINT || signal == SIGQUIT) &&
        g_interrupts_tolerated.fetch_sub(1, std::memory_order_relaxed) <= 0)
      _exit(1);
    return;
  }
  g_pending = {KindOfSignal(signal, kNoTrap, nullptr), signal, code, nullptr};
  g_pending_signal.store(signal, std::memory_order_release);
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

// Reached from calc_signal_trampoline, in ordinary execution, with the
// faulting instruction as return address.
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

// The trampoline a redirected fault returns into. On entry the stack holds
// the faulting instruction's address, as after a call made by it. Its frame
// description is marked as a signal frame, so that the unwinder looks up
// the faulting frame at that exact address rather than at the byte before
// it (as it does for a real return address). It keeps a frame pointer for
// the unwinder, aligns the stack for the call, and never returns.
asm(R"(
        .text
        .p2align 4
        .type   calc_signal_trampoline, @function
calc_signal_trampoline:
        .cfi_startproc
        .cfi_signal_frame
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        andq    $-16, %rsp
        call    calc_raise_trapped_fault
        ud2
        .cfi_endproc
        .size   calc_signal_trampoline, .-calc_signal_trampoline
)");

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

void DropPendingSignals(int tolerated_interrupts) {
  g_interrupts_tolerated.store(tolerated_interrupts, std::memory_order_relaxed);
  g_pending_signal.store(kClosed, std::memory_order_relaxed);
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
