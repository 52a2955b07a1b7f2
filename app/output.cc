#include "app/output.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "runtime/error_kinds.h"
#include "runtime/interrupted_calls.h"
#include "runtime/signal_traps.h"

namespace {

// Whether standard output is a pipe, FIFO or socket: another process takes
// the bytes, and a write waits while it does not. Asked once.
bool OutputToProcess() {
  static const bool to_process = [] {
    struct stat status;
    return fstat(STDOUT_FILENO, &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
  }();
  return to_process;
}

// Writes parts to another process without waiting: a full pipe or socket
// gives EAGAIN instead. Where the system cannot write so (EOPNOTSUPP), it
// clears `nowait_supported` and writes as a plain writev would.
ssize_t WriteWithoutWaiting(const iovec* parts, int count,
                            bool& nowait_supported) {
  if (nowait_supported) {
    const ssize_t written =
        pwritev2(STDOUT_FILENO, parts, count, -1, RWF_NOWAIT);
    if (written >= 0 || errno != EOPNOTSUPP) return written;
    nowait_supported = false;
  }
  return writev(STDOUT_FILENO, parts, count);
}

}  // namespace

void PrintLine(std::string_view text) {
  static const char kLineFeed = '\n';
  iovec parts[2] = {
      {const_cast<char*>(text.data()), text.size()},
      {const_cast<char*>(&kLineFeed), 1},
  };
  iovec* part = parts;
  int part_count = 2;
  // To another process, each write takes what fits without waiting, and
  // the wait for room is made where an interrupt cuts it short.
  static bool nowait_supported = true;
  const bool to_process = OutputToProcess();
  while (part_count > 0) {
    // An interrupt that cut the last write short is raised before the next.
    CheckPendingSignal();
    const ssize_t written = RetryInterrupted([&] {
      return to_process
                 ? WriteWithoutWaiting(part, part_count, nowait_supported)
                 : writev(STDOUT_FILENO, part, part_count);
    });
    if (written < 0 && errno == EAGAIN) {
      WaitUntilReady(STDOUT_FILENO, POLLOUT);
      continue;
    }
    if (written < 0) RaiseInOutErrorFromErrno();
    // Go on with the bytes not yet taken.
    size_t taken = static_cast<size_t>(written);
    while (part_count > 0 && taken >= part->iov_len) {
      taken -= part->iov_len;
      ++part;
      --part_count;
    }
    if (part_count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + taken;
      part->iov_len -= taken;
    }
  }
}
