// The start-up of the fuzz targets that need nothing beyond the program's
// own: a process prepared as the program's is.
#include "runtime/process_start.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareProcess();
  return 0;
}
