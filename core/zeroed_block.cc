#include "core/zeroed_block.h"

#include <cstdint>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"

namespace zeroed_block_internal {

void CheckBlockSize(int32_t count, int counted_size) {
  constexpr int64_t kMaxBlockBytes = INT32_MAX;
  if (count < 0 || counted_size < 0 ||
      static_cast<int64_t>(count) * counted_size > kMaxBlockBytes) {
    RaiseKind(ErrorKind::kRangeError, CodeAddress());
  }
}

AnonymousMapping MapZeroed(std::size_t bytes) {
  AnonymousMapping mapping;
  if (!mapping.Map(bytes)) RaiseKind(ErrorKind::kOutOfMemory, CodeAddress());
  return mapping;
}

}  // namespace zeroed_block_internal

RowTable::RowTable(int32_t rows, int32_t cols)
    : table_(rows, /*counted_size=*/4) {
  zeroed_block_internal::CheckBlockSize(cols, sizeof(double));
  // Both counts lie below 2^31, so the product fits in 64 bits. A system far
  // beyond the machine's memory is refused here at once, before anything is
  // touched, instead of failing (or being killed) part way through.
  elements_ = zeroed_block_internal::MapZeroed(
      static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) *
      sizeof(double));
  double* row = static_cast<double*>(elements_.data());
  for (int32_t i = 0; i < rows; ++i, row += cols) table_[i] = row;
}
