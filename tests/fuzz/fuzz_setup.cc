// The start-up of the fuzz targets that need nothing beyond the program's
// own.
#include "tests/fuzz/fuzz_setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpLikeTheProgram();
  return 0;
}
