// Failures detected below the level of the error classes.
//
// A low-level check names its failure by a kind and calls RaiseKind. While
// the error mapping is installed a kind becomes an error object of a fixed
// class with a fixed message (converted into the locale's character set once,
// at start-up); before it is installed or after it is removed the process
// ends with the last-resort line instead.
#ifndef CALC_MATRIX_RUNTIME_ERROR_KINDS_H_
#define CALC_MATRIX_RUNTIME_ERROR_KINDS_H_

enum class ErrorKind {
  kOutOfMemory,
  kDivByZero,
  kRangeError,
  kIntOverflow,
  kInvalidOp,
  kZeroDivide,
  kOverflow,
  kUnderflow,
  kAccessViolation,
  kPrivilege,
  kStackOverflow,
  kControlC,
  kQuit,
  kCodesetConversion,
  kInOutError,
};

// Raises the error of `kind` at `address`. For kInOutError the pending error
// number is taken from errno (and errno is cleared).
[[noreturn]] void RaiseKind(ErrorKind kind, const void* address);

// The failures that the program's own code detects, one raiser for each.
// Each raises at the code address just behind its call.

// A memory request the system refused: EOutOfMemory.
[[noreturn]] void RaiseOutOfMemory();
// A count or size beyond what the program handles: ERangeError.
[[noreturn]] void RaiseRangeError();
// A value beyond the double range, stored as the floating-point unit would
// have stored it: EOverflow, carrying SIGFPE as if the unit had trapped,
// raised by RaiseFromSignal like every error that comes from a signal.
[[noreturn]] void RaiseFloatOverflow();
// A text that the locale's character set cannot take: ECodesetConversion.
[[noreturn]] void RaiseCodesetConversion();
// A failed read or write, with the error number in errno: EInOutError.
[[noreturn]] void RaiseInOutErrorFromErrno();

// The error of `kind` as it comes from signal `signal_number`. For an access
// violation, `fault_code` and `fault_data` are the faulting instruction and
// the data address it touched.
[[noreturn]] void RaiseSignalKind(ErrorKind kind, int signal_number,
                                  const void* address,
                                  const void* fault_code = nullptr,
                                  const void* fault_data = nullptr);

// The error of `kind` as it comes from signal `signal_number`, raised at
// the entry of this routine: the one raise address of every error that
// comes from a signal, whether a trap chose its kind or a check of the
// program's own found a fault the unit would have trapped. The
// floating-point unit is put back into its start-up mode first.
[[noreturn]] void RaiseFromSignal(ErrorKind kind, int signal_number,
                                  const void* fault_code = nullptr,
                                  const void* fault_data = nullptr);

// Raises EInOutError for error number `error_number` at `address`.
[[noreturn]] void RaiseInOutError(int error_number, const void* address);

// Converts the messages of the kinds, makes the out-of-memory error and puts
// the mapping in force (including the new-handler). Fails with the
// last-resort line for ECodesetConversion when the texts cannot be
// converted.
void InstallErrorMapping();

// Takes the mapping and the new-handler out of force and releases the
// out-of-memory error: from then on a kind ends the process with the
// last-resort line again. Registered as a shutdown step at start-up.
void RemoveErrorMapping();

#endif  // CALC_MATRIX_RUNTIME_ERROR_KINDS_H_
