#include "app/output.h"

#include <sys/uio.h>
#include <unistd.h>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/interrupted_calls.h"
#include "runtime/signal_traps.h"

void PrintLine(std::string_view text) {
  CheckPendingSignal();
  static const char kLineFeed = '\n';
  iovec parts[2] = {
      {const_cast<char*>(text.data()), text.size()},
      {const_cast<char*>(&kLineFeed), 1},
  };
  iovec* part = parts;
  int part_count = 2;
  while (part_count > 0) {
    // A trapped signal that cuts the write short is raised here.
    const ssize_t written =
        RetryInterrupted([&] { return writev(STDOUT_FILENO, part, part_count); });
    if (written < 0) RaiseInOutErrorFromErrno();
    // A short write: go on with the bytes not yet taken.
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
