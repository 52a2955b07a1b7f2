// The C library's record of the x86 processor's features
// (CPU_FEATURE_ACTIVE), read without asking the processor again.
#ifndef CALC_MATRIX_RUNTIME_X86_FEATURES_H_
#define CALC_MATRIX_RUNTIME_X86_FEATURES_H_

// The header spells its Boolean type as C's _Bool, which g++ accepts in C++
// and clang does not.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

#endif  // CALC_MATRIX_RUNTIME_X86_FEATURES_H_
