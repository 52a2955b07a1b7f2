// The process state every fuzz target starts from: the program's
// floating-point mode and error mapping, as after start-up.
#ifndef CALC_MATRIX_TESTS_FUZZ_FUZZ_SETUP_H_
#define CALC_MATRIX_TESTS_FUZZ_FUZZ_SETUP_H_

#include "runtime/error_kinds.h"
#include "runtime/fpu_mode.h"

inline void SetUpLikeTheProgram() {
  SetFpuMode();
  InstallErrorMapping();
}

#endif  // CALC_MATRIX_TESTS_FUZZ_FUZZ_SETUP_H_
