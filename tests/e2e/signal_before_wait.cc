// A test library, loaded into calc_matrix with LD_PRELOAD: it sends the
// process SIGINT just before the first call named in SIGNAL_BEFORE (a
// comma-separated list of open, read, ppoll, poll, write, writev and
// pwritev2) that opens or uses a pipe, FIFO, socket or terminal, or is a ppoll
// on no file at all (a pause), once the program's traps are in force. Every
// call is then passed on to the C library. The signal thus lands in the
// moment between the program's last check for signals and a call that can
// wait on another process, every time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/interposed_calls.h"

namespace {

bool g_sent = false;

bool Named(const char* call) {
  const char* list = std::getenv("SIGNAL_BEFORE");
  if (list == nullptr) return false;
  const size_t length = std::strlen(call);
  for (const char* p = list; (p = std::strstr(p, call)) != nullptr; ++p) {
    const bool starts = p == list || p[-1] == ',';
    const bool ends = p[length] == '\0' || p[length] == ',';
    if (starts && ends) return true;
  }
  return false;
}

bool TrapsInForce() {
  struct sigaction current;
  return sigaction(SIGINT, nullptr, &current) == 0 &&
         (current.sa_flags & SA_SIGINFO) != 0;
}

void SignalBefore(const char* call, bool on_fifo) {
  if (g_sent || !on_fifo || !Named(call) || !TrapsInForce()) return;
  g_sent = true;
  kill(getpid(), SIGINT);
}

// A pipe, FIFO, socket or terminal: another process takes or gives its
// bytes.
bool PipeOrTerminal(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || isatty(fd));
}

bool FifoPath(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace

// The C library declares the pollfd array of poll and ppoll as written only,
// and the compiler then takes reading its first element for a read of
// uninitialized memory. The caller has filled it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = OpenMode(flags, args);
  va_end(args);
  SignalBefore("open", FifoPath(path));
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = OpenMode(flags, args);
  va_end(args);
  SignalBefore("open", FifoPath(path));
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  return next(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  SignalBefore("read", PipeOrTerminal(fd));
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  return next(fd, buffer, count);
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  SignalBefore("poll", count > 0 && PipeOrTerminal(fds[0].fd));
  static const auto next = Next<int (*)(struct pollfd*, nfds_t, int)>("poll");
  return next(fds, count, timeout);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
          const sigset_t* mask) {
  SignalBefore("ppoll", count == 0 || PipeOrTerminal(fds[0].fd));
  static const auto next =
      Next<int (*)(struct pollfd*, nfds_t, const struct timespec*,
                   const sigset_t*)>("ppoll");
  return next(fds, count, timeout, mask);
}

// The forms a build with _FORTIFY_SOURCE calls instead.

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
  SignalBefore("read", PipeOrTerminal(fd));
  static const auto next =
      Next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
  return next(fd, buffer, count, size);
}

int __poll_chk(struct pollfd* fds, nfds_t count, int timeout, size_t size) {
  SignalBefore("poll", count > 0 && PipeOrTerminal(fds[0].fd));
  static const auto next =
      Next<int (*)(struct pollfd*, nfds_t, int, size_t)>("__poll_chk");
  return next(fds, count, timeout, size);
}

int __ppoll_chk(struct pollfd* fds, nfds_t count,
                const struct timespec* timeout, const sigset_t* mask,
                size_t size) {
  SignalBefore("ppoll", count == 0 || PipeOrTerminal(fds[0].fd));
  static const auto next =
      Next<int (*)(struct pollfd*, nfds_t, const struct timespec*,
                   const sigset_t*, size_t)>("__ppoll_chk");
  return next(fds, count, timeout, mask, size);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  SignalBefore("write", PipeOrTerminal(fd));
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return next(fd, buffer, count);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  SignalBefore("writev", PipeOrTerminal(fd));
  static const auto next =
      Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  return next(fd, parts, count);
}

ssize_t pwritev2(int fd, const struct iovec* parts, int count, off_t offset,
                 int flags) {
  SignalBefore("pwritev2", PipeOrTerminal(fd));
  static const auto next =
      Next<ssize_t (*)(int, const struct iovec*, int, off_t, int)>("pwritev2");
  return next(fd, parts, count, offset, flags);
}

}  // extern "C"
