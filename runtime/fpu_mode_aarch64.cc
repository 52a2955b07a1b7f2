// The floating-point mode on aarch64.
#include "runtime/fpu_mode.h"

void SetFpuMode() {
  // FPCR zero: round to nearest, no flush to zero (FZ, FZ16), no default
  // NaN (DN), IEEE half precision, no exception trap enabled. FPSR zero: the
  // cumulative exception flags clear.
  __asm__ volatile("msr fpcr, xzr\n\tmsr fpsr, xzr" ::: "memory");
}
