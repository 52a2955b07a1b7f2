/*
 * Turns an oversized block or a refused mapping into a raised error.
 */
#include "core/zeroed_block.h"

#include <cstdint>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"

void CheckBlockSize(int32_t count, int counted_size) {
  constexpr int64_t kMaxBlockBytes = INT32_MAX;
  // Multiplied in 64 bits: 65536 * 32768 would overflow int.
  if (count < 0 || counted_size < 0 ||
      static_cast<int64_t>(count) * counted_size > kMaxBlockBytes) {
    RaiseRangeError();
  }
}

ByteBlock ObtainZeroedBytes(std::size_t bytes) {
  ByteBlock block;
  if (!block.Map(bytes)) RaiseOutOfMemory();
  return block;
}
