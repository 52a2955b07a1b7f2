#include "core/byte_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// A block this large is advised for transparent huge pages: touching it
// then costs one fault per 2 MiB instead of one per 4 KiB page. The system
// decides whether to follow the advice.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

void AdviseHugePages(void* block, std::size_t bytes) {
  if (bytes >= kHugePageBytes) ::madvise(block, bytes, MADV_HUGEPAGE);
}

// Blocks below this size come from the heap. Aligned to a cache line, so
// that rows of small matrices start as aligned as those of large ones can.
constexpr std::size_t kSmallBlockBytes = std::size_t{64} << 10;
constexpr std::size_t kSmallBlockAlignment = 64;

}  // namespace

ByteBlock::ByteBlock(ByteBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      on_heap_(std::exchange(other.on_heap_, false)) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    on_heap_ = std::exchange(other.on_heap_, false);
  }
  return *this;
}

ByteBlock::~ByteBlock() { Release(); }

void ByteBlock::Release() {
  if (data_ != nullptr) {
    if (on_heap_)
      std::free(data_);
    else
      ::munmap(data_, size_);
  }
  data_ = nullptr;
  size_ = 0;
  on_heap_ = false;
}

bool ByteBlock::Map(std::size_t bytes) {
  Release();
  if (bytes == 0) return true;
  if (bytes < kSmallBlockBytes) {
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded =
        (bytes + kSmallBlockAlignment - 1) & ~(kSmallBlockAlignment - 1);
    void* block = std::aligned_alloc(kSmallBlockAlignment, rounded);
    if (block == nullptr) return false;
    std::memset(block, 0, rounded);
    data_ = block;
    size_ = bytes;
    on_heap_ = true;
    return true;
  }
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  AdviseHugePages(block, bytes);
  data_ = block;
  size_ = bytes;
  return true;
}

void ByteBlock::Prefault(std::size_t offset, std::size_t bytes) {
  if (data_ == nullptr || on_heap_ || bytes == 0) return;
  // The range widened to whole pages; a mapping starts on a page boundary.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t first = offset & ~(page - 1);
  const std::size_t last = offset + bytes < size_ ? offset + bytes : size_;
  if (first >= last) return;
  ::madvise(static_cast<char*>(data_) + first, last - first,
            MADV_POPULATE_WRITE);
}

bool ByteBlock::Resize(std::size_t bytes) {
  if (data_ == nullptr) return Map(bytes);
  if (bytes == 0) {
    Release();
    return true;
  }
  if (on_heap_ || bytes < kSmallBlockBytes) {
    // Between the heap and a mapping, or within the heap: a new block and a
    // copy, of at most the small size.
    ByteBlock grown;
    if (!grown.Map(bytes)) return false;
    std::memcpy(grown.data_, data_, size_ < bytes ? size_ : bytes);
    *this = std::move(grown);
    return true;
  }
  void* block = ::mremap(data_, size_, bytes, MREMAP_MAYMOVE);
  if (block == MAP_FAILED) return false;
  AdviseHugePages(block, bytes);
  data_ = block;
  size_ = bytes;
  return true;
}
