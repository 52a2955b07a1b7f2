#include "runtime/fpu_mode.h"

#if !defined(__s390x__)
#error "this unit sets the s390x floating-point control register"
#endif

void SetFpuMode() {
  // FPC zero: round to nearest with ties to even, no IEEE exception trap
  // enabled, and the flags and the data-exception code clear.
  __asm__ volatile("sfpc %0" : : "d"(0) : "memory");
}
