#include "runtime/process_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

namespace {

// The last-resort line in bytes: "Runtime error", the number right-aligned
// with its last digit in byte 17, a blank, "at ", 8 hexadecimal digits.
TEST(WriteRuntimeErrorLineDeathTest, WritesTheFixedLineAndExitsWithTheNumber) {
  struct Case {
    int number;
    uint64_t address;
    const char* line;
  };
  const Case cases[] = {
      {203, 0x0804A1B2, "Runtime error 203 at 0804A1B2\n"},
      {5, 0x0804A1B2, "Runtime error   5 at 0804A1B2\n"},
      {28, 0xABC, "Runtime error  28 at 00000ABC\n"},
      // An address beyond 4 GiB, which only a 64-bit process has: its low
      // 8 digits. A 32-bit process checks the cases above alone.
      {234, 0x7FFF12345678, "Runtime error 234 at 12345678\n"},
  };
  for (const Case& c : cases) {
    if (c.address > UINTPTR_MAX) continue;
    SCOPED_TRACE(c.line);
    EXPECT_EXIT(
        WriteRuntimeErrorLine(c.number, reinterpret_cast<const void*>(
                                            static_cast<uintptr_t>(c.address))),
        testing::ExitedWithCode(c.number), testing::Eq(c.line));
  }
}

void WriteA() { (void)!write(STDERR_FILENO, "A", 1); }
void WriteB() { (void)!write(STDERR_FILENO, "B", 1); }

TEST(EndProcessDeathTest, RunsShutdownStepsInReverseThenExitsOrSignals) {
  EXPECT_EXIT(
      {
        AddShutdownStep(WriteA);
        AddShutdownStep(WriteB);
        EndProcess(3);
      },
      testing::ExitedWithCode(3), testing::Eq("BA"));
  EXPECT_EXIT(
      {
        AddShutdownStep(WriteA);
        EndProcess(1, SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), testing::Eq("A"));
  // A signal that is ignored falls through to the exit status.
  EXPECT_EXIT(
      {
        signal(SIGTERM, SIG_IGN);
        EndProcess(1, SIGTERM);
      },
      testing::ExitedWithCode(1), testing::Eq(""));
}

}  // namespace
