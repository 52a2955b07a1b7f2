#include <clocale>

#include <gtest/gtest.h>

#include "runtime/error_kinds.h"
#include "runtime/fpu_mode.h"

// Unit tests run with the program's floating-point mode and error mapping in
// force, so that low-level failures arrive as the error objects the program
// would raise.
int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  SetFpuMode();
  InstallErrorMapping();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
