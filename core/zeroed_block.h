// Zero-filled storage blocks for matrices and vectors.
//
// Every block is its own AnonymousMapping, released with the owner: a large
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

#include "core/anonymous_mapping.h"

namespace zeroed_block_internal {

// Raises ERangeError when `count` elements charged `counted_size` bytes each
// break the sizing rule (or either is negative).
void CheckBlockSize(int32_t count, int counted_size);

// A new mapping of `bytes` zero bytes; raises EOutOfMemory when refused.
AnonymousMapping MapZeroed(std::size_t bytes);

}  // namespace zeroed_block_internal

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
      : mapping_((zeroed_block_internal::CheckBlockSize(count, counted_size),
                  zeroed_block_internal::MapZeroed(
                      static_cast<std::size_t>(count) * sizeof(T)))) {}

  T& operator[](std::size_t index) const { return get()[index]; }
  T* get() const { return static_cast<T*>(mapping_.data()); }

 private:
  AnonymousMapping mapping_;
};

// The storage of a matrix: a table of row pointers (charged 4 bytes per row
// by the sizing rule), then the elements of all rows in one block, row after
// row, each row charged as a block of `cols` doubles. The table is checked
// and obtained first, then the row size is checked, then the elements are
// obtained; when the elements cannot be had, the table is released before
// the error passes on.
//
// table[i] is row i as a plain double*, so that table[i][j] is element
// (i, j) as a plain double lvalue.
class RowTable {
 public:
  RowTable() = default;
  RowTable(int32_t rows, int32_t cols);

  double* operator[](std::size_t row) const { return table_[row]; }
  // The row pointers themselves, for loops that hoist them.
  double* const* rows() const { return table_.get(); }

  // Exchanges two rows by exchanging their pointers; every element moves
  // with its exact bit pattern.
  void SwapRows(std::size_t a, std::size_t b) {
    double* row = table_[a];
    table_[a] = table_[b];
    table_[b] = row;
  }

 private:
  ZeroedBlock<double*> table_;
  AnonymousMapping elements_;
};

#endif  // CALC_MATRIX_CORE_ZEROED_BLOCK_H_
