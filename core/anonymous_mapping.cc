#include "core/anonymous_mapping.h"

#include <sys/mman.h>

#include <utility>

namespace {

// A block this large is advised for transparent huge pages: touching it
// then costs one fault per 2 MiB instead of one per 4 KiB page. The system
// decides whether to follow the advice.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

void AdviseHugePages(void* block, std::size_t bytes) {
  if (bytes >= kHugePageBytes) ::madvise(block, bytes, MADV_HUGEPAGE);
}

}  // namespace

AnonymousMapping::AnonymousMapping(AnonymousMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

AnonymousMapping& AnonymousMapping::operator=(
    AnonymousMapping&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

AnonymousMapping::~AnonymousMapping() { Release(); }

void AnonymousMapping::Release() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

bool AnonymousMapping::Map(std::size_t bytes) {
  Release();
  if (bytes == 0) return true;
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  AdviseHugePages(block, bytes);
  data_ = block;
  size_ = bytes;
  return true;
}

bool AnonymousMapping::Resize(std::size_t bytes) {
  if (data_ == nullptr) return Map(bytes);
  if (bytes == 0) {
    Release();
    return true;
  }
  void* block = ::mremap(data_, size_, bytes, MREMAP_MAYMOVE);
  if (block == MAP_FAILED) return false;
  AdviseHugePages(block, bytes);
  data_ = block;
  size_ = bytes;
  return true;
}
