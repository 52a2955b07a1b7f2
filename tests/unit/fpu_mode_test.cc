#include "runtime/fpu_mode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

namespace {

// SetFpuMode brings the unit back from any mode a fault or foreign code may
// have left: here rounding toward zero, flush to zero, exceptions unmasked
// or trapping, and flags raised.

#if defined(__x86_64__) || defined(__i386__)

// MXCSR through functions compiled for SSE, which i386 code is not by
// default; the test machine has it.
__attribute__((target("sse"))) void SetMxcsr(unsigned mode) {
  _mm_setcsr(mode);
}
__attribute__((target("sse"))) unsigned Mxcsr() { return _mm_getcsr(); }

TEST(FpuMode, SetFpuModeRestoresTheStartUpMode) {
  // The x87 overflow flag raised by a store beyond the double range.
  volatile long double largest = LDBL_MAX;
  volatile double stored = largest;
  (void)stored;
  ASSERT_TRUE(FpuOverflowFlagSet());
  // Double precision, rounding toward zero, underflow unmasked; SSE
  // rounding toward zero with flush to zero and the overflow flag raised.
  const fpu_control_t odd = (_FPU_DEFAULT & ~(_FPU_EXTENDED | _FPU_MASK_UM)) |
                            _FPU_DOUBLE | _FPU_RC_ZERO;
  _FPU_SETCW(odd);
  SetMxcsr(_MM_MASK_MASK | _MM_ROUND_TOWARD_ZERO | _MM_FLUSH_ZERO_ON |
           _MM_EXCEPT_OVERFLOW);
  SetFpuMode();
  fpu_control_t control;
  _FPU_GETCW(control);
  // Extended precision, round to nearest, all six exceptions masked.
  EXPECT_EQ(control & 0x0F3F, _FPU_EXTENDED | _FPU_RC_NEAREST | 0x3F);
  EXPECT_FALSE(FpuOverflowFlagSet());
  EXPECT_EQ(Mxcsr(), 0x1F80u);
}

#elif defined(__aarch64__)

uint64_t Fpcr() {
  uint64_t value;
  __asm__ volatile("mrs %0, fpcr" : "=r"(value));
  return value;
}

uint64_t Fpsr() {
  uint64_t value;
  __asm__ volatile("mrs %0, fpsr" : "=r"(value));
  return value;
}

TEST(FpuMode, SetFpuModeRestoresTheStartUpMode) {
  // Default NaN (DN), flush to zero (FZ), rounding toward zero (RMode 3),
  // the overflow trap enabled (OFE, ignored by most cores); the overflow and
  // inexact flags raised.
  const uint64_t odd = (1u << 25) | (1u << 24) | (3u << 22) | (1u << 10);
  __asm__ volatile("msr fpcr, %0\n\tmsr fpsr, %1" ::"r"(odd), "r"(0x14ul));
  ASSERT_NE(Fpcr(), 0u);
  SetFpuMode();
  EXPECT_EQ(Fpcr(), 0u);
  EXPECT_EQ(Fpsr(), 0u);
}

#elif defined(__s390x__)

uint32_t Fpc() {
  uint32_t value;
  __asm__ volatile("efpc %0" : "=d"(value));
  return value;
}

TEST(FpuMode, SetFpuModeRestoresTheStartUpMode) {
  // Rounding toward zero (mode 1), the overflow trap enabled (mask bit
  // 0x20000000), the inexact flag raised (0x00080000).
  const uint32_t odd = 0x20000000u | 0x00080000u | 1u;
  __asm__ volatile("sfpc %0" : : "d"(odd));
  ASSERT_EQ(Fpc(), odd);
  SetFpuMode();
  EXPECT_EQ(Fpc(), 0u);
}

#endif

}  // namespace
