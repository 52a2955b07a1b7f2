#include "runtime/fpu_mode.h"

#if defined(__x86_64__)

#include <fpu_control.h>

void SetFpuMode() {
  // Extended precision, round to nearest, all six exceptions masked.
  fpu_control_t mode = (_FPU_DEFAULT & ~(_FPU_EXTENDED | _FPU_DOUBLE |
                                         _FPU_SINGLE | _FPU_RC_ZERO)) |
                       _FPU_EXTENDED | _FPU_RC_NEAREST | 0x3F;
  // Empties the register stack too: after a fault it may hold the operands
  // of the interrupted computation, which nothing will pop.
  __asm__ volatile("fninit");
  _FPU_SETCW(mode);
#if defined(__SSE__)
  // Round to nearest, all six exceptions masked, no flush to zero, flags
  // clear: the power-on value.
  const unsigned sse_mode = 0x1F80;
  __asm__ volatile("ldmxcsr %0" : : "m"(sse_mode));
#endif
}

#elif defined(__aarch64__)

void SetFpuMode() {
  // FPCR zero: round to nearest, no flush to zero (FZ, FZ16), no default
  // NaN (DN), IEEE half precision, no exception trap enabled. FPSR zero: the
  // cumulative exception flags clear.
  __asm__ volatile("msr fpcr, xzr\n\tmsr fpsr, xzr" ::: "memory");
}

#else
#error "the floating-point mode is set for x86-64 and aarch64 only"
#endif
