// What a signal trap reads from the interrupted context of a faulting
// instruction, and how it redirects the interrupted flow: the part of the
// traps that depends on the processor. One implementation for each
// processor the program runs on (fault_context_x86_64.cc, _i386.cc,
// _aarch64.cc, _s390x.cc), chosen by the build.
#ifndef CALC_MATRIX_RUNTIME_FAULT_CONTEXT_H_
#define CALC_MATRIX_RUNTIME_FAULT_CONTEXT_H_

#include <signal.h>
#include <ucontext.h>

#include "runtime/error_kinds.h"

// The address of the interrupted instruction.
const void* InterruptedInstruction(const ucontext_t& context);

// The error kind of a fault of an instruction: the kernel sent `signal`
// (SIGFPE, SIGSEGV, SIGBUS or SIGILL) because the interrupted instruction
// failed, and `info` and `context` tell how.
ErrorKind KindOfInstructionFault(int signal, const siginfo_t& info,
                                 const ucontext_t& context);

// Changes `context` so that the return from the trap continues in a
// trampoline that calls calc_raise_trapped_fault, as if the faulting
// instruction had called the trampoline: the unwinder walks from the
// trampoline into the faulting frame at that very instruction (whose
// clean-up -fnon-call-exceptions has described) and on to its callers,
// with every register they saved as at the fault. Also clears what would
// make the unit fault again before the error is raised.
void ResumeInTrampoline(int signal, ucontext_t& context);

// Raises the fault recorded by the trap (signal_traps.cc), in ordinary
// execution; called by the trampoline only.
extern "C" [[noreturn]] void calc_raise_trapped_fault();

#endif  // CALC_MATRIX_RUNTIME_FAULT_CONTEXT_H_
