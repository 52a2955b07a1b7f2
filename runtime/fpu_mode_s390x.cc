// The floating-point mode on s390x.
#include "runtime/fpu_mode.h"
void SetFpuMode() {
  // FPC zero: round to nearest with ties to even, no IEEE exception trap
  // enabled, and the flags and the data-exception code clear.
  __asm__ volatile("sfpc %0" : : "d"(0) : "memory");
}
