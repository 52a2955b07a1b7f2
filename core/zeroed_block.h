// Zero-filled storage blocks of elements for matrices and vectors, and the
// sizing rule they obey.
//
// Every block is its own ByteBlock, released with the owner: a large
// block is a mapping of its own and costs no resident memory until it is
// written; a small one comes from the heap.
// Blocks are sized by one rule: a block whose element count times its
// counted element size exceeds 2^31 - 1 bytes fails with ERangeError before
// any memory is asked for; a request the system refuses fails with
// EOutOfMemory. The counted size is the size the rule charges per element,
// which need not be the size actually obtained (a matrix's row table is
// charged 4 bytes per row).
#ifndef CALC_MATRIX_CORE_ZEROED_BLOCK_H_
#define CALC_MATRIX_CORE_ZEROED_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/byte_block.h"

// Raises ERangeError when `count` elements charged `counted_size` bytes each
// break the sizing rule (or either is negative).
void CheckBlockSize(int32_t count, int counted_size);

// A new block of `bytes` zero bytes; raises EOutOfMemory when refused.
ByteBlock ObtainZeroedBytes(std::size_t bytes);

// An owning block of `count` elements of T, every byte zero at the start.
// T must be a type for which all-zero bytes are a valid value (doubles,
// pointers, integers). A block of 0 elements holds no memory.
template <class T>
class ZeroedBlock {
  static_assert(std::is_trivially_copyable_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  ZeroedBlock() = default;
  ZeroedBlock(int32_t count, int counted_size)
      : bytes_(
            (CheckBlockSize(count, counted_size),
             ObtainZeroedBytes(static_cast<std::size_t>(count) * sizeof(T)))) {}

  T& operator[](std::size_t index) const { return get()[index]; }
  T* get() const { return static_cast<T*>(bytes_.data()); }

 private:
  ByteBlock bytes_;
};

#endif  // CALC_MATRIX_CORE_ZEROED_BLOCK_H_
