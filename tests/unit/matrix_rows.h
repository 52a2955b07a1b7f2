// Matrices written as rows of numbers, for the tests of the matrices and
// the elimination.
#ifndef CALC_MATRIX_TESTS_UNIT_MATRIX_ROWS_H_
#define CALC_MATRIX_TESTS_UNIT_MATRIX_ROWS_H_

#include <memory>
#include <vector>

#include "core/Matrix.h"

using Rows = std::vector<std::vector<double>>;

// A new matrix holding `rows`, which must all be as long as the first.
std::unique_ptr<TMatrix> MakeMatrix(const Rows& rows);

// The elements of `matrix`, row by row.
Rows MatrixRows(const TMatrix& matrix);

// Expects `matrix` to hold exactly the bits of `expected`.
void ExpectSameRows(const Rows& expected, const TMatrix& matrix);

#endif  // CALC_MATRIX_TESTS_UNIT_MATRIX_ROWS_H_
