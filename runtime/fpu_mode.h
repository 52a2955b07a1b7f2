// The floating-point mode the program runs in.
#ifndef CALC_MATRIX_RUNTIME_FPU_MODE_H_
#define CALC_MATRIX_RUNTIME_FPU_MODE_H_

// Puts the x87 unit into the start-up mode: 64-bit significands (extended
// precision), round to nearest with ties to even, every exception masked,
// status flags clear and register stack empty. The SSE unit likewise gets
// its default mode (round to nearest, all exceptions masked, flags clear).
// Called at start-up and again before every error that comes from a signal
// is raised (RaiseFromSignal). With overflow masked, a store beyond the double
// range traps nothing: it writes an infinity and sets the overflow flag, and
// the code that stores raises EOverflow itself, from that flag (below) or from
// the infinity it stored.
void SetFpuMode();

// The x87 exception flags are sticky while exceptions are masked: a store
// beyond the double range writes an infinity and sets the overflow flag,
// which stays set until cleared. Code with many stores can therefore clear
// the flags once and test them after a batch instead of testing every value.
inline void ClearFpuFlags() { __asm__ volatile("fnclex" ::: "memory"); }

inline bool FpuOverflowFlagSet() {
  unsigned short status;
  // Waits for the x87 operations before it, so the batch is complete.
  __asm__ volatile("fnstsw %0" : "=am"(status) : : "memory");
  return (status & 0x08) != 0;
}

#endif  // CALC_MATRIX_RUNTIME_FPU_MODE_H_
