// The floating-point mode on x86-64 and i386: the x87 unit's control word,
// and MXCSR where the processor has SSE.
#include <fpu_control.h>

#include "runtime/fpu_mode.h"
#include "runtime/x86_features.h"

namespace {

bool HasSse() {
#if defined(__SSE__)
  return true;
#else
  // An i386 program may run on a processor without SSE, where ldmxcsr is an
  // invalid instruction; the C library has read the feature at start-up.
  return CPU_FEATURE_ACTIVE(SSE);
#endif
}

}  // namespace

void SetFpuMode() {
  // Extended precision, round to nearest, all six exceptions masked.
  fpu_control_t mode = (_FPU_DEFAULT & ~(_FPU_EXTENDED | _FPU_DOUBLE |
                                         _FPU_SINGLE | _FPU_RC_ZERO)) |
                       _FPU_EXTENDED | _FPU_RC_NEAREST | 0x3F;
  // Empties the register stack too: after a fault it may hold the operands
  // of the interrupted computation, which nothing will pop.
  __asm__ volatile("fninit");
  _FPU_SETCW(mode);
  if (HasSse()) {
    // Round to nearest, all six exceptions masked, no flush to zero, flags
    // clear: the power-on value.
    const unsigned sse_mode = 0x1F80;
    __asm__ volatile("ldmxcsr %0" : : "m"(sse_mode));
  }
}
