#include <gtest/gtest.h>

#include "runtime/process_start.h"

// Unit tests run in a process prepared as the program's is, so that
// low-level failures arrive as the error objects the program would raise.
int main(int argc, char** argv) {
  PrepareProcess();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
