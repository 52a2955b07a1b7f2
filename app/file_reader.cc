#include "app/file_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/interrupted_calls.h"
#include "runtime/locale_text.h"
#include "runtime/message_format.h"
#include "runtime/signal_traps.h"

namespace {

// The most one read asks for. Between reads a pending interrupt is raised;
// a chunk from the page cache, with the fresh pages it fills, takes well
// under a millisecond, and far more on a loaded machine. A chunk this size
// is still in the processor's cache when it is searched for a NUL.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// The longest file whose reads have their pages made present beforehand,
// in one call per read (ByteBlock::Prefault), instead of taking a fault
// per page: that saves about 6 % of the input path for files of 1 to
// 20 MB, nothing measurable at 80 MB, and for a file of hundreds of MB the
// calls cost more system time than the faults they spare (1 GB: 0.6 to
// 2.4 s against 0.3 s).
constexpr std::size_t kPrefaultLimit = std::size_t{64} << 20;

// The first buffer for a file whose length is not known beforehand (a pipe,
// or a file under /proc that reports 0).
constexpr std::size_t kUnknownLengthGuess = std::size_t{64} << 10;

// Closes a file descriptor when it goes out of scope, unless closed before.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The path as reported in messages: unchanged when absolute, otherwise
// joined to the current directory with one "/".
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0),
                                                  &std::free);
  if (cwd == nullptr) return path;
  std::string result(cwd.get());
  result += '/';
  result += path;
  return result;
}

[[noreturn]] void RaiseOpenError(const std::string& path, int error_number) {
  char buffer[256];
  // The GNU strerror_r returns the text, in `buffer` or in static storage.
  const char* reason = ::strerror_r(error_number, buffer, sizeof buffer);
  Raise(
      EFOpenError(FormatMessage(LocaleText(u"ファイル \"%s\". %s が開きません"),
                                {AbsolutePath(path), reason})));
}

// A directory has no content to read, and opening a device may act on it
// (rewind a tape, hang up a line), so both are refused. No system text says
// "is a device", and those that name a device say it is missing or of the
// wrong kind; "not supported" is what is true of reading one here.
void RefuseNonFile(const std::string& path, const struct stat& status) {
  if (S_ISDIR(status.st_mode)) RaiseOpenError(path, EISDIR);
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
    RaiseOpenError(path, ENOTSUP);
}

// Opens `path` for reading without waiting, even a FIFO that has no writer
// yet: the wait for the writer's data is made in WaitUntilReady instead,
// where an interrupt cannot be kept waiting. A file that another process
// holds a lease on is not opened until the holder has let it go, which the
// open asks the holder to do; the open is retried after each pause, which
// an interrupt cuts short. Returns -1 with errno set when it fails.
int OpenWithoutWaiting(const std::string& path) {
  for (;;) {
    const int fd = RetryInterrupted([&] {
      return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    });
    if (fd >= 0 || errno != EWOULDBLOCK) return fd;
    PauseBeforeRetrying();
  }
}

}  // namespace

std::string_view TextBeforeNul(std::string_view bytes) {
  const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
  if (nul == nullptr) return bytes;
  return bytes.substr(0, static_cast<std::size_t>(
                             static_cast<const char*>(nul) - bytes.data()));
}

FileContent ReadFileToEnd(const std::string& path) {
  // Decided before opening, so that a device is never opened; checked again
  // on the open file, in case another object took the path in between.
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) RaiseOpenError(path, errno);
  RefuseNonFile(path, status);
  const int fd = OpenWithoutWaiting(path);
  if (fd < 0) RaiseOpenError(path, errno);
  FileCloser closer(fd);
  if (::fstat(fd, &status) != 0) RaiseOpenError(path, errno);
  RefuseNonFile(path, status);
  // Data in a pipe or FIFO comes from another process, whenever it likes,
  // and is waited for in WaitUntilReady. Anything else is read blocking, so
  // that a file system that has to fetch the data waits for it in the read
  // rather than saying "try again"; a read that says so all the same is
  // retried after a pause.
  const bool from_process = S_ISFIFO(status.st_mode);
  if (!from_process) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
      RaiseOpenError(path, errno);
  }

  // The reported length is only a guess. One byte more than it leaves room
  // for the read that finds the end, so a file that keeps its length is
  // read without growing the buffer.
  const bool length_known = S_ISREG(status.st_mode) && status.st_size > 0;
  const std::size_t guess = length_known
                                ? static_cast<std::size_t>(status.st_size) + 1
                                : kUnknownLengthGuess;
  const bool prefault = length_known && guess <= kPrefaultLimit;
  ByteBlock buffer;
  if (!buffer.Map(guess)) RaiseOutOfMemory();
  std::size_t length = 0;
  std::size_t text_length = 0;
  bool nul_found = false;
  for (;;) {
    if (length == buffer.size()) {
      // Growing moves pages rather than copying them, and the room beyond
      // the content is not touched: the peak stays at the content's size.
      if (!buffer.Resize(buffer.size() * 2)) RaiseOutOfMemory();
    }
    const std::size_t room = buffer.size() - length;
    const std::size_t ask = room < kChunkBytes ? room : kChunkBytes;
    // The pages a read fills are made present beforehand, in one call, when
    // the file has told its length and so will fill them; the read then
    // takes no fault per page.
    if (prefault) buffer.Prefault(length, ask);
    char* const at = static_cast<char*>(buffer.data()) + length;
    // A FIFO without a writer yet reads as ended, so a process's data is
    // read only once the wait has found it there, or its end.
    if (from_process) WaitUntilReady(fd, POLLIN);
    const ssize_t got = RetryInterrupted([&] { return ::read(fd, at, ask); });
    if (got < 0 && errno == EAGAIN) {
      // A FIFO is waited for at the top of the loop.
      if (!from_process) PauseBeforeRetrying();
      continue;
    }
    if (got < 0) RaiseOpenError(path, errno);
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
    if (!nul_found) {
      const std::string_view chunk(at, static_cast<std::size_t>(got));
      const std::string_view text = TextBeforeNul(chunk);
      text_length += text.size();
      nul_found = text.size() < chunk.size();
    }
    CheckPendingSignal();
  }
  return FileContent(std::move(buffer), length, text_length);
}
