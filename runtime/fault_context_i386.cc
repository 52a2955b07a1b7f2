// The interrupted context of a fault on i386 Linux: the processor's trap
// number tells the kind, the x87 status word or MXCSR the floating-point
// condition, and the redirect pushes a return address like a call.
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstring>

#include "runtime/error_kinds.h"
#include "runtime/fault_context.h"
#include "runtime/fault_kind_x86.h"

#if !defined(__i386__) || !defined(__linux__)
#error "this unit reads and rewrites the i386 Linux signal context"
#endif

extern "C" void calc_signal_trampoline();

namespace {

// The kernel's 32-bit floating-point frame starts with the x87 state as
// glibc's _libc_fpstate describes it. Where the processor saves with FXSAVE
// the frame goes on with that state, MXCSR among it: the upper half of the
// `status` word (the kernel's magic) is then 0, and 0xFFFF where the frame
// holds the x87 state alone.
constexpr std::size_t kMxcsrOffset = 136;

X86FloatStatus FloatStatusOf(const ucontext_t& context) {
  const _libc_fpstate* fp = context.uc_mcontext.fpregs;
  if (fp == nullptr) return {0, 0};
  unsigned mxcsr = 0;
  if ((fp->status >> 16) == 0) {
    uint32_t saved;
    std::memcpy(&saved, reinterpret_cast<const char*>(fp) + kMxcsrOffset,
                sizeof saved);
    mxcsr = saved;
  }
  return {static_cast<unsigned>(fp->sw), mxcsr};
}

}  // namespace

const void* InterruptedInstruction(const ucontext_t& context) {
  return reinterpret_cast<const void*>(context.uc_mcontext.gregs[REG_EIP]);
}

ErrorKind KindOfInstructionFault(int signal, const siginfo_t&,
                                 const ucontext_t& context) {
  return KindOfX86Fault(signal, context.uc_mcontext.gregs[REG_TRAPNO],
                        FloatStatusOf(context));
}

void ResumeInTrampoline(int signal, ucontext_t& context) {
  // The kernel restores the x87 state from the frame's x87 part, also where
  // it saved more.
  if (signal == SIGFPE && context.uc_mcontext.fpregs != nullptr)
    context.uc_mcontext.fpregs->sw &= ~kX87PendingExceptionBits;
  // The faulting instruction's address becomes the return address on the
  // interrupted stack; the i386 ABI keeps nothing below the stack pointer.
  // The kernel takes the stack pointer back from REG_ESP (REG_UESP is only
  // its copy at the signal).
  greg_t* registers = context.uc_mcontext.gregs;
  greg_t stack = registers[REG_ESP] - static_cast<greg_t>(sizeof(greg_t));
  *reinterpret_cast<greg_t*>(stack) = registers[REG_EIP];
  registers[REG_ESP] = stack;
  registers[REG_EIP] = reinterpret_cast<greg_t>(&calc_signal_trampoline);
}

// The trampoline a redirected fault returns into, as on x86-64 (see
// fault_context_x86_64.cc) in 32-bit registers: a signal frame for the
// unwinder, a frame pointer, the stack aligned to the 16 bytes the ABI's
// calls expect, and no return.
asm(R"(
        .text
        .p2align 4
        .type   calc_signal_trampoline, @function
calc_signal_trampoline:
        .cfi_startproc
        .cfi_signal_frame
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        andl    $-16, %esp
        call    calc_raise_trapped_fault
        ud2
        .cfi_endproc
        .size   calc_signal_trampoline, .-calc_signal_trampoline
)");
