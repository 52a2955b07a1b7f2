// Scalar double arithmetic in the SSE2 unit on every x86 processor. x86-64
// programs do theirs there anyway; i386 programs do it in the x87 unit
// unless a function says otherwise, which rounds twice (to the 64-bit
// significand, then to 53 bits), keeps values beyond the double range, and
// sets the x87 unit's flags, the overflow flag the elimination reads among
// them. The scalar helpers of the vector updates are marked so: they must
// give x86-64's bits and leave those flags alone, and they run only where
// the processor has SSE2. Elsewhere the mark is empty.
#ifndef CALC_MATRIX_CORE_SSE2_MATH_H_
#define CALC_MATRIX_CORE_SSE2_MATH_H_

#if defined(__i386__)
#define CALC_MATRIX_SSE2_MATH __attribute__((target("sse2,fpmath=sse")))
#else
#define CALC_MATRIX_SSE2_MATH
#endif

#endif  // CALC_MATRIX_CORE_SSE2_MATH_H_
