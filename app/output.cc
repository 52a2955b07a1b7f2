#include "app/output.h"

#include <fcntl.h>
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

// How lines reach standard output, decided once and changed at most once,
// when the system turns out not to write without waiting.
struct OutputChannel {
  // The descriptor written to: 1, or a description of its own.
  int fd = STDOUT_FILENO;
  // A pipe, FIFO or socket: another process takes the bytes, and a write
  // waits while it does not. Written without waiting (RWF_NOWAIT) while
  // the system can.
  bool nowait = false;
  // fd is a description of its own that does not wait: a full one gives
  // EAGAIN, and the wait for room is made in WaitUntilReady.
  bool non_blocking = false;
  // A terminal that could not be had non-blocking: each write waits for
  // room in WaitUntilReady first, so that only a line longer than the room
  // can still wait in the write itself.
  bool wait_before_writing = false;
};

// Standard output opened once more, as a description of its own that does
// not wait, so that neither the flag of the shared description nor its
// other users are touched; -1 where that cannot be done (a socket, no
// /proc, a terminal of another user) or gives another file than `status`
// names. O_NOCTTY: a terminal never becomes the controlling one.
int OpenNonBlockingStdout(const struct stat& status) {
  const int fd =
      ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat opened;
  if (fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == status.st_dev &&
      opened.st_ino == status.st_ino && opened.st_rdev == status.st_rdev)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// A terminal's writes wait while its reader does not read (Ctrl-S, a
// stalled remote session): they go to a description that does not wait.
OutputChannel TerminalChannel(const struct stat& status) {
  OutputChannel channel;
  const int fd = OpenNonBlockingStdout(status);
  if (fd >= 0 && ::isatty(fd)) {
    channel.fd = fd;
    channel.non_blocking = true;
  } else {
    if (fd >= 0) ::close(fd);
    channel.wait_before_writing = true;
  }
  return channel;
}

// Another process's channel where the system cannot write without waiting
// (EOPNOTSUPP: older kernels, user-mode emulators, a FIFO on some): a
// description of standard output of its own that does not wait, as for a
// terminal, or where none can be had, standard output itself.
OutputChannel ChannelWithoutNowait() {
  OutputChannel channel;
  struct stat status;
  const int fd =
      ::fstat(STDOUT_FILENO, &status) == 0 ? OpenNonBlockingStdout(status) : -1;
  if (fd >= 0) {
    channel.fd = fd;
    channel.non_blocking = true;
  }
  return channel;
}

OutputChannel& Channel() {
  static OutputChannel channel = [] {
    OutputChannel chosen;
    struct stat status;
    if (::fstat(STDOUT_FILENO, &status) != 0) return chosen;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
      chosen.nowait = true;
    else if (S_ISCHR(status.st_mode) && ::isatty(STDOUT_FILENO))
      chosen = TerminalChannel(status);
    return chosen;
  }();
  return channel;
}

// One write of `parts` to `channel`. A write that may wait on another
// process is one an interrupt cuts short, the instant before it too.
ssize_t WriteOnce(OutputChannel& channel, const iovec* parts, int count) {
  if (channel.nowait) {
    const ssize_t written = pwritev2(channel.fd, parts, count, -1, RWF_NOWAIT);
    if (written >= 0 || errno != EOPNOTSUPP) return written;
    channel = ChannelWithoutNowait();
  }
  if (channel.non_blocking) return writev(channel.fd, parts, count);
  BeginInterruptibleCall(channel.fd);
  const ssize_t written = writev(channel.fd, parts, count);
  EndInterruptibleCall();
  return written;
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
  // To another process or a terminal, each write takes what fits without
  // waiting, and the wait for room is made where an interrupt cuts it
  // short.
  OutputChannel& channel = Channel();
  while (part_count > 0) {
    // An interrupt that cut the last write short is raised before the next.
    CheckPendingSignal();
    if (channel.wait_before_writing) WaitUntilReady(channel.fd, POLLOUT);
    const ssize_t written =
        RetryInterrupted([&] { return WriteOnce(channel, part, part_count); });
    if (written < 0 && errno == EAGAIN) {
      WaitUntilReady(channel.fd, POLLOUT);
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
