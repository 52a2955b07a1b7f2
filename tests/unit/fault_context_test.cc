#include "runtime/fault_context.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstring>

#include "runtime/error_kinds.h"

namespace {

// The kind of every fault the kernel can report, from the fault information
// of the processor built for. Most of these cannot be produced on purpose
// by a test, so the interrupted context is made up here.

struct Case {
  int signal;
  long code;  // x86-64, i386: the trap number; aarch64, s390x: si_code
  // x86-64, i386: the x87 status word for trap 16, MXCSR for trap 19.
  unsigned flags;
  ErrorKind kind;
};

#if defined(__x86_64__) || defined(__i386__)

constexpr Case kCases[] = {
    {SIGFPE, 0, 0, ErrorKind::kDivByZero},
    {SIGFPE, 9, 0, ErrorKind::kInvalidOp},
    // x87: the first set flag in the order invalid, zero divide, overflow,
    // underflow; precision alone, denormal alone or none: invalid.
    {SIGFPE, 16, 0x08 | 0x04, ErrorKind::kZeroDivide},
    {SIGFPE, 16, 0x10 | 0x08, ErrorKind::kOverflow},
    {SIGFPE, 16, 0x20 | 0x10, ErrorKind::kUnderflow},
    {SIGFPE, 16, 0x20, ErrorKind::kInvalidOp},
    {SIGFPE, 16, 0x02, ErrorKind::kInvalidOp},
    // SSE: the unmasked flags first (here overflow, with invalid set but
    // masked), all flags when none is unmasked.
    {SIGFPE, 19, (0x1F80 & ~(0x08 << 7)) | 0x08 | 0x01, ErrorKind::kOverflow},
    {SIGFPE, 19, 0x1F80 | 0x04, ErrorKind::kZeroDivide},
    {SIGSEGV, 4, 0, ErrorKind::kIntOverflow},
    {SIGSEGV, 5, 0, ErrorKind::kRangeError},
    {SIGILL, 6, 0, ErrorKind::kPrivilege},
    {SIGBUS, 12, 0, ErrorKind::kStackOverflow},
    {SIGSEGV, 13, 0, ErrorKind::kAccessViolation},
    {SIGSEGV, 14, 0, ErrorKind::kAccessViolation},
};

#endif

#if defined(__x86_64__)

ErrorKind KindOf(const Case& c) {
  _libc_fpstate fp = {};
  fp.swd = static_cast<uint16_t>(c.flags);
  fp.mxcsr = c.flags;
  ucontext_t context = {};
  context.uc_mcontext.fpregs = &fp;
  context.uc_mcontext.gregs[REG_TRAPNO] = c.code;
  siginfo_t info = {};
  return KindOfInstructionFault(c.signal, info, context);
}

#elif defined(__i386__)

// The kernel's 32-bit frame: the x87 state as glibc describes it, and where
// the processor saves with FXSAVE (the upper half of `status` zero) MXCSR
// at byte 136.
struct KernelFrame {
  _libc_fpstate x87;
  unsigned char fxsave_part[512];
};

ErrorKind KindOfFrame(const Case& c, bool fxsave) {
  KernelFrame frame = {};
  frame.x87.sw = c.flags & 0xFFFF;
  frame.x87.status = fxsave ? 0 : 0xFFFF0000;
  const uint32_t mxcsr = c.flags;
  std::memcpy(reinterpret_cast<unsigned char*>(&frame) + 136, &mxcsr,
              sizeof mxcsr);
  ucontext_t context = {};
  context.uc_mcontext.fpregs = &frame.x87;
  context.uc_mcontext.gregs[REG_TRAPNO] = c.code;
  siginfo_t info = {};
  return KindOfInstructionFault(c.signal, info, context);
}

ErrorKind KindOf(const Case& c) { return KindOfFrame(c, true); }

// Without the FXSAVE part there is no MXCSR: an SSE trap then has no flags
// to tell its kind, and counts as an invalid operation.
TEST(KindOfInstructionFault, ReadsMxcsrOnlyFromAFrameThatHoldsIt) {
  const Case overflow = {SIGFPE, 19, 0x1F80 | 0x08, ErrorKind::kOverflow};
  EXPECT_EQ(KindOfFrame(overflow, true), ErrorKind::kOverflow);
  EXPECT_EQ(KindOfFrame(overflow, false), ErrorKind::kInvalidOp);
  const Case x87 = {SIGFPE, 16, 0x04, ErrorKind::kZeroDivide};
  EXPECT_EQ(KindOfFrame(x87, false), ErrorKind::kZeroDivide);
}

#elif defined(__aarch64__) || defined(__s390x__)

constexpr Case kCases[] = {
    {SIGFPE, FPE_INTDIV, 0, ErrorKind::kDivByZero},
    {SIGFPE, FPE_INTOVF, 0, ErrorKind::kIntOverflow},
    {SIGFPE, FPE_FLTINV, 0, ErrorKind::kInvalidOp},
    {SIGFPE, FPE_FLTDIV, 0, ErrorKind::kZeroDivide},
    {SIGFPE, FPE_FLTOVF, 0, ErrorKind::kOverflow},
    {SIGFPE, FPE_FLTUND, 0, ErrorKind::kUnderflow},
    {SIGFPE, FPE_FLTRES, 0, ErrorKind::kInvalidOp},
    {SIGFPE, FPE_FLTUNK, 0, ErrorKind::kInvalidOp},
    {SIGILL, ILL_ILLOPC, 0, ErrorKind::kPrivilege},
    {SIGILL, ILL_PRVOPC, 0, ErrorKind::kPrivilege},
    {SIGILL, ILL_BADSTK, 0, ErrorKind::kStackOverflow},
    {SIGILL, ILL_ILLADR, 0, ErrorKind::kAccessViolation},
    {SIGSEGV, SEGV_MAPERR, 0, ErrorKind::kAccessViolation},
    {SIGSEGV, SEGV_ACCERR, 0, ErrorKind::kAccessViolation},
    {SIGBUS, BUS_ADRALN, 0, ErrorKind::kAccessViolation},
    {SIGBUS, BUS_ADRERR, 0, ErrorKind::kAccessViolation},
};

ErrorKind KindOf(const Case& c) {
  siginfo_t info = {};
  info.si_code = static_cast<int>(c.code);
  ucontext_t context = {};
  return KindOfInstructionFault(c.signal, info, context);
}

#endif

TEST(FaultContext, KindOfEveryReportedFault) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "signal " << c.signal << ", code "
                                    << c.code << ", flags " << c.flags);
    EXPECT_EQ(KindOf(c), c.kind);
  }
}

}  // namespace
