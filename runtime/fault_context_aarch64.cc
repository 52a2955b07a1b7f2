// The interrupted context of a fault on aarch64 Linux. The processor gives
// no trap number: the kernel's si_code tells the kind. The redirect makes
// the trampoline look called by the faulting instruction, with a frame
// description of its own for the unwinder.
#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "runtime/error_kinds.h"
#include "runtime/fault_code_kinds.h"
#include "runtime/fault_context.h"

#if !defined(__aarch64__) || !defined(__linux__)
#error "this unit reads and rewrites the aarch64 Linux signal context"
#endif

extern "C" void calc_signal_trampoline();

const void* InterruptedInstruction(const ucontext_t& context) {
  return reinterpret_cast<const void*>(context.uc_mcontext.pc);
}

// Integer division never traps on this processor, and floating-point
// exceptions trap only when enabled in FPCR, which the program never does
// (SetFpuMode); their codes still map as on x86-64.
ErrorKind KindOfInstructionFault(int signal, const siginfo_t& info,
                                 const ucontext_t&) {
  return KindOfFaultCode(signal, info.si_code);
}

// How the unwinder gets from the trampoline into the faulting frame.
//
// The unwinder finds a frame's caller through the return-address column of
// the frame's description: on aarch64 normally the link register x30. But
// the faulting frame may be a leaf, or be in its prologue, so that its own
// description says "my return address is still in x30": x30 must then come
// back as the interrupted x30, while the faulting frame itself must be
// found at the faulting pc. One column cannot be both, so the trampoline's
// description takes column 96, the one the unwinder keeps for the pc of
// signal frames, as its return address (the faulting pc), restores x30 and
// x29 from the interrupted values saved on the stack (every other register
// it leaves as it was), and is marked as a signal frame so that the
// faulting frame is looked up at the pc itself rather than at the byte
// before a return address.
//
// Below the interrupted stack pointer the kernel keeps 16 bytes outside
// the signal frame for a frame record {x29, x30}, which sigreturn does not
// read. The trap turns it into {x29, faulting pc} and moves the stack
// pointer onto it; the trampoline then saves x30 (still the interrupted
// value) below it in ordinary execution, points x29 at the record, so that
// walkers of frame-pointer chains see the faulting pc as a return address,
// and calls the raising routine. It never returns. The stack pointer stays
// 16-byte aligned, as the processor demands of user code.
void ResumeInTrampoline(int, ucontext_t& context) {
  mcontext_t& machine = context.uc_mcontext;
  auto* record = reinterpret_cast<uint64_t*>(machine.sp) - 2;
  record[0] = machine.regs[29];
  record[1] = machine.pc;
  machine.sp = reinterpret_cast<uint64_t>(record);
  machine.pc = reinterpret_cast<uint64_t>(&calc_signal_trampoline);
}

asm(R"(
        .text
        .p2align 4
        .type   calc_signal_trampoline, %function
calc_signal_trampoline:
        .cfi_startproc
        .cfi_signal_frame
        .cfi_return_column 96
        .cfi_def_cfa sp, 16
        .cfi_offset x29, -16
        .cfi_offset 96, -8
        str     x30, [sp, #-16]!
        .cfi_def_cfa_offset 32
        .cfi_offset x30, -32
        add     x29, sp, #16
        bl      calc_raise_trapped_fault
        brk     #0x3e8
        .cfi_endproc
        .size   calc_signal_trampoline, .-calc_signal_trampoline
)");
