/*
 * Maps whole pages, bars the last one and copies the content so that it ends right against it; the
 * destructor unmaps the block.
 */
#include "tests/unit/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

BytesBeforeAGuardPage::BytesBeforeAGuardPage(const std::string& content) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up, plus the guard: with 4096-byte pages, 5000 bytes take 2 + 1 pages.
  const size_t pages = (content.size() + page - 1) / page + 1;
  size_ = pages * page;
  void* block = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  base_ = static_cast<char*>(block);
  char* const guard = base_ + size_ - page;
  mprotect(guard, page, PROT_NONE);
  char* const bytes = guard - content.size();
  std::memcpy(bytes, content.data(), content.size());
  view_ = std::string_view(bytes, content.size());
}

BytesBeforeAGuardPage::~BytesBeforeAGuardPage() { munmap(base_, size_); }
