// Zero-filled storage blocks for matrices and vectors.
//
// Every block is obtained with calloc, so a large block costs no resident
// memory until it is written, and is released with free. Blocks are sized
// by one rule: a block whose element count times its counted element size
// exceeds 2^31 - 1 bytes fails with ERangeError before any memory is asked
// for; a request the system refuses fails with EOutOfMemory. The counted
// size is the size the rule charges per element, which need not be the size
// actually allocated (a matrix's row table is charged 4 bytes per row).
#ifndef CALC_MATRIX_CORE_ZEROED_BLOCK_H_
#define CALC_MATRIX_CORE_ZEROED_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace zeroed_block_internal {

struct FreeDeleter {
  void operator()(void* block) const noexcept { std::free(block); }
};

// Applies the sizing rule to `count` elements charged `counted_size` bytes
// each, then obtains `count` zeroed elements of `real_size` bytes. Returns
// null for a count of 0; raises ERangeError or EOutOfMemory as above.
void* AllocateZeroed(int32_t count, int counted_size, std::size_t real_size);

}  // namespace zeroed_block_internal

// An owning block of `count` elements of T, every byte zero at the start.
// T must be a type for which all-zero bytes are a valid value (doubles,
// pointers, integers).
template <class T>
class ZeroedBlock {
  static_assert(std::is_trivially_copyable_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  ZeroedBlock() = default;
  ZeroedBlock(int32_t count, int counted_size)
      : data_(static_cast<T*>(zeroed_block_internal::AllocateZeroed(
            count, counted_size, sizeof(T)))) {}

  T& operator[](std::size_t index) const { return data_.get()[index]; }
  T* get() const { return data_.get(); }

 private:
  std::unique_ptr<T, zeroed_block_internal::FreeDeleter> data_;
};

// The storage of a matrix: a table of row pointers (charged 4 bytes per row
// by the sizing rule), then each row of `cols` doubles, obtained in
// increasing row order. If a row cannot be had, the rows obtained so far and
// the table are released before the error passes on.
//
// table[i] is row i as a plain double*, so that table[i][j] is element
// (i, j) as a plain double lvalue.
class RowTable {
 public:
  RowTable() = default;
  RowTable(int32_t rows, int32_t cols);

  double* operator[](std::size_t row) const { return rows_.table[row]; }
  // The row pointers themselves, for loops that hoist them.
  double* const* rows() const { return rows_.table.get(); }

  // Exchanges two rows by exchanging their pointers; every element moves
  // with its exact bit pattern.
  void SwapRows(std::size_t a, std::size_t b) {
    double* row = rows_.table[a];
    rows_.table[a] = rows_.table[b];
    rows_.table[b] = row;
  }

 private:
  // Owns the table and every non-null row in it. It is complete (all rows
  // null) before the first row is requested, so a failing row request in
  // RowTable's constructor still releases everything obtained so far.
  struct OwnedRows {
    OwnedRows() = default;
    explicit OwnedRows(int32_t rows);
    OwnedRows(const OwnedRows&) = delete;
    OwnedRows& operator=(const OwnedRows&) = delete;
    ~OwnedRows();

    ZeroedBlock<double*> table;
    int32_t count = 0;
  };

  OwnedRows rows_;
};

#endif  // CALC_MATRIX_CORE_ZEROED_BLOCK_H_
