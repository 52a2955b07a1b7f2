// The interrupted context of a fault on x86-64 Linux: the processor's trap
// number tells the kind, the x87 status word or MXCSR the floating-point
// condition, and the redirect pushes a return address like a call.
#include <signal.h>
#include <ucontext.h>

#include "runtime/error_kinds.h"
#include "runtime/fault_context.h"
#include "runtime/fault_kind_x86.h"

#if !defined(__x86_64__) || !defined(__linux__)
#error "this unit reads and rewrites the x86-64 Linux signal context"
#endif

extern "C" void calc_signal_trampoline();

namespace {

X86FloatStatus FloatStatusOf(const ucontext_t& context) {
  const _libc_fpstate* fp = context.uc_mcontext.fpregs;
  if (fp == nullptr) return {0, 0};
  return {fp->swd, fp->mxcsr};
}

}  // namespace

const void* InterruptedInstruction(const ucontext_t& context) {
  return reinterpret_cast<const void*>(context.uc_mcontext.gregs[REG_RIP]);
}

ErrorKind KindOfInstructionFault(int signal, const siginfo_t&,
                                 const ucontext_t& context) {
  return KindOfX86Fault(signal, context.uc_mcontext.gregs[REG_TRAPNO],
                        FloatStatusOf(context));
}

void ResumeInTrampoline(int signal, ucontext_t& context) {
  // The faulting instruction's address becomes the return address on the
  // interrupted stack (safe without a red zone below the stack pointer).
  if (signal == SIGFPE && context.uc_mcontext.fpregs != nullptr)
    context.uc_mcontext.fpregs->swd &= ~kX87PendingExceptionBits;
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
