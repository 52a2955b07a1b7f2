// The floating-point mode the program runs in.
#ifndef CALC_MATRIX_RUNTIME_FPU_MODE_H_
#define CALC_MATRIX_RUNTIME_FPU_MODE_H_

// Puts the floating-point unit into the start-up mode, with its status
// flags clear. On x86-64 and i386: the x87 unit with 64-bit significands
// (extended precision), round to nearest with ties to even, every exception
// masked and its register stack empty, and where the processor has SSE its
// unit in the default mode (round to nearest, all exceptions masked). On
// aarch64 (FPCR): round to nearest with ties to even, no flush to zero, no
// default NaN, no exception trapping. On s390x (FPC): round to nearest with
// ties to even, no exception trapping. Called at start-up and again before
// every error that comes from a signal is raised (RaiseFromSignal). With no
// exception trapping, a store beyond the double range traps nothing: it
// writes an infinity and sets the overflow flag, and the code that stores
// raises EOverflow itself, from that flag or from the infinity it stored.
void SetFpuMode();

#if defined(__x86_64__) || defined(__i386__)
// The x87 exception flags are sticky while exceptions are masked: a store
// beyond the double range writes an infinity and sets the overflow flag,
// which stays set until cleared. Code with many stores can therefore clear
// the flags once and test them after a batch instead of testing every value.
// Only the x87 build reads them; the software extended format keeps flags
// of its own (core/extended.h).
inline void ClearFpuFlags() { __asm__ volatile("fnclex" ::: "memory"); }

inline bool FpuOverflowFlagSet() {
  unsigned short status;
  // Waits for the x87 operations before it, so the batch is complete.
  __asm__ volatile("fnstsw %0" : "=am"(status) : : "memory");
  return (status & 0x08) != 0;
}
#endif

#endif  // CALC_MATRIX_RUNTIME_FPU_MODE_H_
