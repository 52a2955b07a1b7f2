// The kind of an instruction's fault on x86-64 and i386, from what their
// interrupted contexts both hold: the processor's trap number and the
// floating-point flags.
#ifndef CALC_MATRIX_RUNTIME_FAULT_KIND_X86_H_
#define CALC_MATRIX_RUNTIME_FAULT_KIND_X86_H_

#include "runtime/error_kinds.h"

// The floating-point state saved with the interrupted context: the x87
// status word and MXCSR, each 0 where the context holds none.
struct X86FloatStatus {
  unsigned x87_status;
  unsigned mxcsr;
};

// The error kind of a fault for which the kernel sent `signal` (SIGFPE,
// SIGSEGV, SIGBUS or SIGILL) with trap number `trap` (REG_TRAPNO).
ErrorKind KindOfX86Fault(int signal, long trap, X86FloatStatus status);

// The bits of the x87 status word that a pending exception leaves set:
// exception flags, stack fault, error summary and busy. A trap clears them
// in the saved state, so that no x87 instruction between the return from
// the trap and the reset of the unit faults again.
constexpr unsigned kX87PendingExceptionBits = 0x80FF;

#endif  // CALC_MATRIX_RUNTIME_FAULT_KIND_X86_H_
