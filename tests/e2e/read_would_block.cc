// A test library, loaded into calc_matrix with LD_PRELOAD: once the
// program's traps are in force, a read of a regular file fails with EAGAIN,
// as reads of some /proc and /sys files and of network file systems do,
// the first READ_WOULD_BLOCK times (a number), or every time when it is
// "always". Other reads are passed on to the C library.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/interposed_calls.h"

namespace {

bool TrapsInForce() {
  struct sigaction current;
  return sigaction(SIGINT, nullptr, &current) == 0 &&
         (current.sa_flags & SA_SIGINFO) != 0;
}

bool WouldBlock(int fd) {
  static long refusals_left = [] {
    const char* setting = std::getenv("READ_WOULD_BLOCK");
    if (setting == nullptr) return 0L;
    if (std::strcmp(setting, "always") == 0) return -1L;
    return std::strtol(setting, nullptr, 10);
  }();
  struct stat status;
  if (refusals_left == 0 || fstat(fd, &status) != 0 ||
      !S_ISREG(status.st_mode) || !TrapsInForce())
    return false;
  if (refusals_left > 0) --refusals_left;
  errno = EAGAIN;
  return true;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
  if (WouldBlock(fd)) return -1;
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  return next(fd, buffer, count);
}

// The form a build with _FORTIFY_SOURCE calls instead.
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
  if (WouldBlock(fd)) return -1;
  static const auto next =
      Next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
  return next(fd, buffer, count, size);
}

}  // extern "C"
