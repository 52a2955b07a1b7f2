// The numeric core: a matrix and a vector of doubles, and a system of n
// linear equations in n unknowns, solved by Gauss-Jordan elimination with
// partial pivoting.
//
// All arithmetic runs in the 80-bit extended format (core/extended.h) and is
// rounded to double only when a result is stored into an element. A store
// whose rounded value lies beyond the double range raises EOverflow (as from
// SIGFPE). Storage obeys the sizing rule of core/zeroed_block.h, the row
// table charged 4 bytes per row and the elements 8 bytes each: ERangeError
// for a block beyond the rule, EOutOfMemory for a request the system
// refuses.
#ifndef CALC_MATRIX_CORE_MATRIX_H_
#define CALC_MATRIX_CORE_MATRIX_H_

#include <cstdint>
#include <memory>

#include "core/row_table.h"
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

// Eliminates in place on a matrix with at least as many columns as rows. At
// step k the pivot is the uppermost element of greatest magnitude in column
// k from row k down; its row is exchanged with row k, and every other row r
// with a nonzero element in column k takes, for each column j > k, the
// update of core/row_update.h with factor M[r][k] and pivot M[k][k], and
// then +0.0 in column k. Pivot rows are never scaled. Returns false at the
// first step that finds no nonzero pivot, true after the last step. A
// result stored beyond the double range raises EOverflow, also when a later
// step finds no pivot. Implemented in blocks of steps in core/elimination.cc.
bool Eliminate(TMatrix& matrix);

#endif  // CALC_MATRIX_CORE_MATRIX_H_
