// The interrupted context of a fault on s390x Linux. The processor's
// interruption code reaches the program only as the kernel's si_code,
// which tells the kind. The redirect makes the trampoline look called by
// the faulting instruction, with a frame description of its own for the
// unwinder.
#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "runtime/error_kinds.h"
#include "runtime/fault_code_kinds.h"
#include "runtime/fault_context.h"

#if !defined(__s390x__) || !defined(__linux__)
#error "this unit reads and rewrites the s390x Linux signal context"
#endif

extern "C" void calc_signal_trampoline();

const void* InterruptedInstruction(const ucontext_t& context) {
  return reinterpret_cast<const void*>(context.uc_mcontext.psw.addr);
}

// Floating-point exceptions trap only when enabled in the FPC register,
// which the program never does (SetFpuMode); a division by zero of
// integers traps, as on x86-64.
ErrorKind KindOfInstructionFault(int signal, const siginfo_t& info,
                                 const ucontext_t&) {
  return KindOfFaultCode(signal, info.si_code);
}

// How the unwinder gets from the trampoline into the faulting frame.
//
// A call leaves its return address in r14, and the unwinder finds a
// frame's caller through that column. But the faulting frame may be a
// leaf, or be in its prologue, so that its own description says "my
// return address is still in r14": r14 must then come back as the
// interrupted r14, while the faulting frame itself must be found at the
// faulting instruction. One column cannot be both, so the trampoline's
// description takes column 32, the one the unwinder keeps for the PSW
// address of signal frames, as its return address, and restores r14 and
// r15 themselves from the interrupted values.
//
// The unwinder looks a frame up at the byte before its return address.
// For a fault the processor suppresses (SIGFPE, SIGILL) the PSW already
// points behind the faulting instruction, as a return address would; for
// one it nullifies (SIGSEGV, SIGBUS) it points at the instruction itself,
// and the return address recorded is one byte further, so that both look
// the frame up inside the faulting instruction.
//
// The ABI keeps nothing below the stack pointer, and a callee may store
// registers into the 160 bytes above it, which a faulting leaf may be
// using. The trap therefore moves the stack pointer below the interrupted
// one by a record {return address, r14} and a fresh 160-byte save area for
// the trampoline's callee; the stack pointer stays 8-byte aligned, as the
// ABI demands. The trampoline calls the raising routine and never returns.
void ResumeInTrampoline(int signal, ucontext_t& context) {
  mcontext_t& machine = context.uc_mcontext;
  const bool nullified = signal == SIGSEGV || signal == SIGBUS;
  auto* record = reinterpret_cast<uint64_t*>(machine.gregs[15]) - 2;
  record[0] = machine.psw.addr + (nullified ? 1 : 0);
  record[1] = machine.gregs[14];
  machine.gregs[15] = reinterpret_cast<uint64_t>(record) - 160;
  machine.psw.addr = reinterpret_cast<uint64_t>(&calc_signal_trampoline);
}

// CFA is the interrupted stack pointer plus 160, as at any call: the
// record lies 16 bytes below the interrupted stack pointer, the save area
// below that.
asm(R"(
        .text
        .p2align 3
        .type   calc_signal_trampoline, @function
calc_signal_trampoline:
        .cfi_startproc
        .cfi_return_column 32
        .cfi_def_cfa %r15, 336
        .cfi_offset 32, -176
        .cfi_offset %r14, -168
        .cfi_val_offset %r15, -160
        brasl   %r14, calc_raise_trapped_fault
        .long   0
        .cfi_endproc
        .size   calc_signal_trampoline, .-calc_signal_trampoline
)");
