#include "runtime/fault_kind_x86.h"

#include <signal.h>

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

ErrorKind KindOfFloatFault(long trap, X86FloatStatus status) {
  switch (trap) {
    case kDivideError:
      return ErrorKind::kDivByZero;
    case kFloatingPointError:
      // x87: the flags accumulated since they were last cleared.
      return KindOfFloatFlags(status.x87_status);
    case kSimdFloatingPoint: {
      // SSE flags are sticky and the program never clears them between
      // masked operations, so the flags whose exception is unmasked (one of
      // which caused this trap) come first; all flags only if none is.
      const unsigned mxcsr = status.mxcsr;
      const unsigned unmasked = mxcsr & ~(mxcsr >> kMxcsrMaskShift) & kAllFlags;
      return KindOfFloatFlags(unmasked != 0 ? unmasked : mxcsr);
    }
    case kCoprocessorOverrun:
    default:
      return ErrorKind::kInvalidOp;
  }
}

}  // namespace

ErrorKind KindOfX86Fault(int signal, long trap, X86FloatStatus status) {
  if (signal == SIGFPE) return KindOfFloatFault(trap, status);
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
