// A test library, loaded into calc_matrix with LD_PRELOAD: it takes away
// the program's ways of writing to standard output without waiting. With
// REFUSE_NOWAIT set, a write with RWF_NOWAIT fails with EOPNOTSUPP, as on
// kernels and emulators that cannot write so; with REFUSE_REOPEN set to
// EACCES or ENOENT, opening /proc/self/fd/1 fails with that error, as for
// a terminal of another user or where /proc is missing. Every other call
// is passed on to the C library.
#include <fcntl.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/interposed_calls.h"

namespace {

// The error the reopening of standard output fails with, or 0.
int ReopenError(const char* path) {
  const char* setting = std::getenv("REFUSE_REOPEN");
  if (setting == nullptr || std::strcmp(path, "/proc/self/fd/1") != 0) return 0;
  if (std::strcmp(setting, "EACCES") == 0) return EACCES;
  if (std::strcmp(setting, "ENOENT") == 0) return ENOENT;
  return 0;
}

// The C library's `name` (open or open64), unless REFUSE_REOPEN refuses
// `path`.
int OpenUnlessRefused(const char* name, const char* path, int flags,
                      mode_t mode) {
  if (const int error = ReopenError(path); error != 0) {
    errno = error;
    return -1;
  }
  return Next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = OpenMode(flags, args);
  va_end(args);
  return OpenUnlessRefused("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = OpenMode(flags, args);
  va_end(args);
  return OpenUnlessRefused("open64", path, flags, mode);
}

ssize_t pwritev2(int fd, const struct iovec* parts, int count, off_t offset,
                 int flags) {
  if ((flags & RWF_NOWAIT) != 0 && std::getenv("REFUSE_NOWAIT") != nullptr) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static const auto next =
      Next<ssize_t (*)(int, const struct iovec*, int, off_t, int)>("pwritev2");
  return next(fd, parts, count, offset, flags);
}

}  // extern "C"
