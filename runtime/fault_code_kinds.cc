#include "runtime/fault_code_kinds.h"

#include <signal.h>

// The kernel derives si_code from the processor's own record of the cause,
// so it names the cause as the x86 trap number and status flags do there.
// The floating-point codes map in the kernel's order of precedence
// (invalid, zero divide, overflow, underflow), which is the order in which
// the x86 flags are read.
ErrorKind KindOfFaultCode(int signal, int code) {
  switch (signal) {
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return ErrorKind::kDivByZero;
        case FPE_INTOVF:
          return ErrorKind::kIntOverflow;
        case FPE_FLTDIV:
          return ErrorKind::kZeroDivide;
        case FPE_FLTOVF:
          return ErrorKind::kOverflow;
        case FPE_FLTUND:
          return ErrorKind::kUnderflow;
        default:  // invalid, inexact, or a cause the core did not record
          return ErrorKind::kInvalidOp;
      }
    case SIGILL:
      switch (code) {
        case ILL_ILLOPC:
        case ILL_ILLOPN:
        case ILL_PRVOPC:
        case ILL_PRVREG:
          return ErrorKind::kPrivilege;
        case ILL_BADSTK:
          return ErrorKind::kStackOverflow;
        default:
          return ErrorKind::kAccessViolation;
      }
    default:  // SIGSEGV, SIGBUS: every cause is an access violation
      return ErrorKind::kAccessViolation;
  }
}
