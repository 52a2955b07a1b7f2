// The numeric core: a matrix and a vector of doubles, and a system of n
// linear equations in n unknowns solved by Gauss-Jordan elimination with
// partial pivoting.
//
// All arithmetic runs in the x87 80-bit extended format (long double) and is
// rounded to double only when a result is stored into an element. A store
// whose rounded value lies beyond the double range raises EOverflow (as from
// SIGFPE). Storage is sized by a fixed rule: a block whose element count
// times its counted element size (4 bytes per row of a matrix's row table,
// 8 bytes per double) exceeds 2^31 - 1 bytes fails with ERangeError; a
// request the system refuses fails with EOutOfMemory.
#ifndef CALC_MATRIX_CORE_MATRIX_H_
#define CALC_MATRIX_CORE_MATRIX_H_

#include <cstdint>
#include <memory>

#include "core/elimination.h"
#include "core/row_table.h"
#include "core/row_update.h"
#include "core/zeroed_block.h"

class TMatrix {
 public:
  // A count below 1 is replaced by 1. Every element starts as +0.0.
  TMatrix(int32_t rows, int32_t cols);
  TMatrix(const TMatrix&) = delete;
  TMatrix& operator=(const TMatrix&) = delete;

  // Stores `value` at (row, col); raises ERangeError and leaves the matrix
  // unchanged when either index is out of range. Inline, as the reading of
  // an equation file stores every element through it.
  void SetElement(int32_t row, int32_t col, double value) {
    if (row < 0 || row >= FRows || col < 0 || col >= FCols)
      RaiseIndexError(row, col);
    FData[row][col] = value;
  }

  // Rows of FCols doubles each; FData[i][j] is element (i, j). Read and
  // written directly, without range tests, by Solve and Eliminate.
  RowTable FData;
  int32_t FRows;
  int32_t FCols;

 private:
  [[noreturn]] static void RaiseIndexError(int32_t row, int32_t col);
};

class TVector {
 public:
  // A count below 1 is replaced by 1. Every element starts as +0.0.
  explicit TVector(int32_t size);
  TVector(const TVector&) = delete;
  TVector& operator=(const TVector&) = delete;

  // Both raise ERangeError for an index outside 0 .. FSize - 1.
  void SetElement(int32_t index, double value);
  double GetElement(int32_t index) const;

  ZeroedBlock<double> FData;
  int32_t FSize;
};

class TSimultaneousEquations {
 public:
  // FCount becomes n, or 1 when n is below 1; the FCount x FCount matrix is
  // created before the FCount-element right-hand side.
  explicit TSimultaneousEquations(int32_t n);
  // Releases FMatrix, then FVector.
  ~TSimultaneousEquations();
  TSimultaneousEquations(const TSimultaneousEquations&) = delete;
  TSimultaneousEquations& operator=(const TSimultaneousEquations&) = delete;

  // The solution (unknown i at index i) in a new vector owned by the caller,
  // or null when the system has no unique solution. FMatrix and FVector are
  // left unchanged.
  std::unique_ptr<TVector> Solve() const;

  std::unique_ptr<TMatrix> FMatrix;
  std::unique_ptr<TVector> FVector;
  int32_t FCount;
};

// Gauss-Jordan elimination with partial pivoting, in place, on a matrix with
// at least as many columns as rows. Pivot rows are never scaled. Returns
// false at the first step that finds no nonzero pivot. Rows are updated by
// FastestRowUpdate(), in blocks of steps sized by the matrix (see
// core/elimination.h).
inline bool Eliminate(TMatrix& matrix) {
  return EliminateRows(matrix.FData, matrix.FRows, matrix.FCols);
}

// Eliminate with the given row update, in blocks of `block_steps`
// consecutive pivot steps (1 or more); the outcome is Eliminate's whatever
// is passed (see EliminateRowsWith).
inline bool EliminateWith(TMatrix& matrix, RowUpdate update_row,
                          int32_t block_steps) {
  return EliminateRowsWith(matrix.FData, matrix.FRows, matrix.FCols, update_row,
                           block_steps);
}

#endif  // CALC_MATRIX_CORE_MATRIX_H_
