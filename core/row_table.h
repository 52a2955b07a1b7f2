// The storage of a matrix's elements, reached through a table of row
// pointers.
#ifndef CALC_MATRIX_CORE_ROW_TABLE_H_
#define CALC_MATRIX_CORE_ROW_TABLE_H_

#include <cstddef>
#include <cstdint>

#include "core/byte_block.h"
#include "core/zeroed_block.h"

// A table of row pointers (charged 4 bytes per row by the sizing rule),
// then the elements of all rows in one block, row after row, each row
// charged as a block of `cols` doubles. The table is checked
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
  ByteBlock elements_;
};

#endif  // CALC_MATRIX_CORE_ROW_TABLE_H_
