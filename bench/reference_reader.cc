#include "bench/reference_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace bench {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

// Streams a file through a buffer of one chunk, keeping a partly read field
// at the front when the next chunk is read.
class ChunkStream {
 public:
  explicit ChunkStream(int fd) : fd_(fd) {}

  // Reads the next number up to a comma or line feed into `value` with
  // std::from_chars; false at the end or on a malformed field.
  template <class T>
  bool Next(T& value) {
    for (;;) {
      const char* const from = buffer_ + begin_;
      const char* const to = buffer_ + end_;
      const auto [stop, error] = std::from_chars(from, to, value);
      // A field not yet followed by its separator may go on in the next
      // chunk (even "-" alone): read it whole before trusting the value.
      if ((stop < to && (*stop == ',' || *stop == '\n')) || at_end_) {
        if (error != std::errc() || stop == from) return false;
        begin_ = static_cast<std::size_t>(stop - buffer_) + (stop < to);
        return true;
      }
      if (begin_ == 0 && end_ == sizeof buffer_) return false;  // too long
      Refill();
    }
  }

 private:
  void Refill() {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const ssize_t got = read(fd_, buffer_ + end_, sizeof buffer_ - end_);
    if (got <= 0)
      at_end_ = true;
    else
      end_ += static_cast<std::size_t>(got);
  }

  int fd_;
  char buffer_[kChunkBytes];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace

PlainSystem::~PlainSystem() {
  if (values_ != nullptr) munmap(values_, bytes_);
}

bool PlainSystem::Read(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto stream = std::make_unique<ChunkStream>(fd);
  bool ok = stream->Next(n_) && n_ > 0;
  if (ok) {
    bytes_ = sizeof(double) * static_cast<std::size_t>(n_) * (n_ + 1);
    void* block = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ok = block != MAP_FAILED;
    values_ = ok ? static_cast<double*>(block) : nullptr;
    const std::size_t count = static_cast<std::size_t>(n_) * (n_ + 1);
    for (std::size_t k = 0; ok && k < count; ++k) ok = stream->Next(values_[k]);
  }
  close(fd);
  return ok;
}

}  // namespace bench
