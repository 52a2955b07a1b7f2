// The interrupted context of a fault on x86-64 Linux: the processor's trap
// number tells the kind, the x87 status word or MXCSR the floating-point
// condition, and the redirect pushes a return address like a call.
#include <signal.h>
#include <ucontext.h>

#include "runtime/error_kinds.h"
#include "runtime/fault_context.h"

#if !defined(__x86_64__) || !defined(__linux__)
#error "this unit reads and rewrites the x86-64 Linux signal context"
#endif

extern "C" void calc_signal_trampoline();

namespace {

// Processor trap numbers of the x86 exceptions (REG_TRAPNO).
constexpr long kDivideError = 0;
constexpr long kOverflowTrap = 4;
constexpr long kBoundRange = 5;
constexpr long kInvalidOpcode = 6;
constexpr long kCoprocessorOverrun = 9;
constexpr long kStackFault = 12;
constexpr long kFloatingPointError = 16;
constexpr long kSimdFloatingPoint = 19;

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

ErrorKind KindOfFloatFault(long trap, const ucontext_t& context) {
  const _libc_fpstate* fp = context.uc_mcontext.fpregs;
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

// Clears the pending x87 exception in the saved state, so that no x87
// instruction between the return from the trap and the reset of the unit
// faults again: exception flags, stack fault, error summary and busy bits.
void ClearSavedX87Exception(ucontext_t& context) {
  if (context.uc_mcontext.fpregs != nullptr)
    context.uc_mcontext.fpregs->swd &= ~0x80FFu;
}

}  // namespace

const void* InterruptedInstruction(const ucontext_t& context) {
  return reinterpret_cast<const void*>(context.uc_mcontext.gregs[REG_RIP]);
}

ErrorKind KindOfInstructionFault(int signal, const siginfo_t&,
                                 const ucontext_t& context) {
  const long trap = context.uc_mcontext.gregs[REG_TRAPNO];
  if (signal == SIGFPE) return KindOfFloatFault(trap, context);
  switch (trap) {  // SIGSEGV, SIGBUS, SIGILL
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

void ResumeInTrampoline(int signal, ucontext_t& context) {
  // The faulting instruction's address becomes the return address on the
  // interrupted stack (safe without a red zone below the stack pointer).
  if (signal == SIGFPE) ClearSavedX87Exception(context);
  greg_t* registers = context.uc_mcontext.gregs;
  greg_t stack = registers[REG_RSP] - static_cast<greg_t>(sizeof(greg_t));
  *reinterpret_cast<greg_t*>(stack) = registers[REG_RIP];
  registers[REG_RSP] = stack;
  registers[REG_RIP] = reinterpret_cast<greg_t>(&calc_signal_trampoline);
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
