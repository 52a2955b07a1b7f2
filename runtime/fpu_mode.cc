#include "runtime/fpu_mode.h"

#include <fpu_control.h>

void SetFpuMode() {
  // Extended precision, round to nearest, all six exceptions masked.
  fpu_control_t mode = (_FPU_DEFAULT & ~(_FPU_EXTENDED | _FPU_DOUBLE |
                                         _FPU_SINGLE | _FPU_RC_ZERO)) |
                       _FPU_EXTENDED | _FPU_RC_NEAREST | 0x3F;
  __asm__ volatile("fnclex");
  _FPU_SETCW(mode);
}
