// Scalar double arithmetic in the SSE2 unit on every x86 processor. x86-64
// programs do theirs there anyway; i386 programs do it in the x87 unit
// unless a function says otherwise, which rounds twice (to the 64-bit
// significand, then to 53 bits), keeps values beyond the double range, and
// sets the x87 unit's flags, the overflow flag the elimination reads among
// them. The scalar helpers of the vector updates are marked so: they must
// give x86-64's bits and leave those flags alone, and they run only where
// the processor has SSE2. Elsewhere the mark is empty.
//
// CALC_MATRIX_SSE2_FMA_MATH marks the same for a helper that runs only where
// the processor has FMA too: its fused multiply-adds are then the
// instruction, not calls of the C library's fma, as they are in code built
// for the baseline x86 processor. aarch64 has the instruction in its
// baseline, so that mark is empty there.
#ifndef CALC_MATRIX_CORE_SSE2_MATH_H_
#define CALC_MATRIX_CORE_SSE2_MATH_H_

#if defined(__i386__)
#define CALC_MATRIX_SSE2_MATH __attribute__((target("sse2,fpmath=sse")))
#define CALC_MATRIX_SSE2_FMA_MATH __attribute__((target("sse2,fpmath=sse,fma")))
#elif defined(__x86_64__)
#define CALC_MATRIX_SSE2_MATH
#define CALC_MATRIX_SSE2_FMA_MATH __attribute__((target("fma")))
#else
#define CALC_MATRIX_SSE2_MATH
#define CALC_MATRIX_SSE2_FMA_MATH
#endif

#endif  // CALC_MATRIX_CORE_SSE2_MATH_H_
