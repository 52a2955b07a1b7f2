// The floating-point mode the program runs in.
#ifndef CALC_MATRIX_RUNTIME_FPU_MODE_H_
#define CALC_MATRIX_RUNTIME_FPU_MODE_H_

// Puts the x87 unit into the start-up mode: 64-bit significands (extended
// precision), round to nearest with ties to even, every exception masked,
// status flags clear and register stack empty. The SSE unit likewise gets
// its default mode (round to nearest, all exceptions masked, flags clear).
// Called at start-up and again before an error from a signal trap is
// raised. Overflow at a store to double is detected in software by the code
// that stores.
void SetFpuMode();

#endif  // CALC_MATRIX_RUNTIME_FPU_MODE_H_
