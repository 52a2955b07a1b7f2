// The error kind of an instruction fault told by the kernel's si_code
// alone, for the processors whose signal context gives no trap number
// (fault_context_aarch64.cc, fault_context_s390x.cc).
#ifndef CALC_MATRIX_RUNTIME_FAULT_CODE_KINDS_H_
#define CALC_MATRIX_RUNTIME_FAULT_CODE_KINDS_H_

#include "runtime/error_kinds.h"

// `signal` is SIGFPE, SIGSEGV, SIGBUS or SIGILL, sent because an
// instruction failed, and `code` its si_code.
ErrorKind KindOfFaultCode(int signal, int code);

#endif  // CALC_MATRIX_RUNTIME_FAULT_CODE_KINDS_H_
