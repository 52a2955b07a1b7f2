#include "core/zeroed_block.h"

#include <cstdint>
#include <cstdlib>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"

namespace zeroed_block_internal {

void* AllocateZeroed(int32_t count, int counted_size, std::size_t real_size) {
  constexpr int64_t kMaxBlockBytes = INT32_MAX;
  if (count < 0 || counted_size < 0 ||
      static_cast<int64_t>(count) * counted_size > kMaxBlockBytes) {
    RaiseKind(ErrorKind::kRangeError, CodeAddress());
  }
  if (count == 0) return nullptr;
  void* block = std::calloc(static_cast<std::size_t>(count), real_size);
  if (block == nullptr) RaiseKind(ErrorKind::kOutOfMemory, CodeAddress());
  return block;
}

}  // namespace zeroed_block_internal

RowTable::OwnedRows::OwnedRows(int32_t rows)
    : table(rows, /*counted_size=*/4), count(rows) {}

RowTable::OwnedRows::~OwnedRows() {
  for (int32_t i = 0; i < count; ++i) std::free(table[i]);
}

RowTable::RowTable(int32_t rows, int32_t cols) : rows_(rows) {
  for (int32_t i = 0; i < rows; ++i) {
    rows_.table[i] = static_cast<double*>(zeroed_block_internal::AllocateZeroed(
        cols, sizeof(double), sizeof(double)));
  }
}
