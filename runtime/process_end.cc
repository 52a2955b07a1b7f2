#include "runtime/process_end.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kMaxShutdownSteps = 8;
void (*g_shutdown_steps[kMaxShutdownSteps])();
int g_shutdown_step_count = 0;

}  // namespace

void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      // Left non-blocking by whoever shares it, and full: wait for room. A
      // signal cuts the wait short as it would a blocking write.
      pollfd room = {fd, POLLOUT, 0};
      poll(&room, 1, -1);
      continue;
    }
    if (written <= 0) return;
    bytes += written;
    count -= written;
  }
}

void AddShutdownStep(void (*step)()) {
  if (g_shutdown_step_count < kMaxShutdownSteps)
    g_shutdown_steps[g_shutdown_step_count++] = step;
}

void EndProcess(int status, int signal_number) {
  while (g_shutdown_step_count > 0) g_shutdown_steps[--g_shutdown_step_count]();
  if (signal_number != 0) kill(getpid(), signal_number);
  // Reached when the signal is ignored, as it was when the program started.
  std::exit(status);
}

void WriteRuntimeErrorLine(int number, const void* address) {
  // Bytes 14-17 hold the number, right-aligned, and byte 18 stays blank;
  // bytes 22-29 hold the address.
  static char line[] = "Runtime error     at 00000000";
  for (int i = 13; i < 17; ++i) line[i] = ' ';
  int position = 16;
  unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
  do {
    line[position--] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && position >= 13);
  uintptr_t bits = reinterpret_cast<uintptr_t>(address);
  for (int i = 28; i >= 21; --i) {
    line[i] = "0123456789ABCDEF"[bits & 0xF];
    bits >>= 4;
  }
  WriteAll(STDERR_FILENO, line, 29);
  WriteAll(STDERR_FILENO, "\n", 1);
  EndProcess(number);
}
