/*
 * Turns rows of numbers into a TMatrix through SetElement, and reads or compares a matrix through
 * its FData rows.
 */
#include "tests/unit/matrix_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "tests/test_util.h"

std::unique_ptr<TMatrix> MakeMatrix(const Rows& rows) {
  // The first row sets the column count, so `rows` must not be empty.
  auto matrix = std::make_unique<TMatrix>(static_cast<int32_t>(rows.size()),
                                          static_cast<int32_t>(rows[0].size()));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j)
      matrix->SetElement(i, j, rows[i][j]);
  return matrix;
}

Rows MatrixRows(const TMatrix& matrix) {
  Rows rows(matrix.FRows);
  for (int32_t i = 0; i < matrix.FRows; ++i)
    rows[i].assign(matrix.FData[i], matrix.FData[i] + matrix.FCols);
  return rows;
}

void ExpectSameRows(const Rows& expected, const TMatrix& matrix) {
  // ASSERT_EQ returns from this function on a mismatch, which keeps the loops below from indexing
  // past the smaller side.
  ASSERT_EQ(static_cast<int32_t>(expected.size()), matrix.FRows);
  ASSERT_EQ(static_cast<int32_t>(expected[0].size()), matrix.FCols);
  for (int32_t i = 0; i < matrix.FRows; ++i)
    for (int32_t j = 0; j < matrix.FCols; ++j) {
      SCOPED_TRACE(testing::Message() << "element [" << i << "," << j << "]");
      EXPECT_SAME_DOUBLE(expected[i][j], matrix.FData[i][j]);
    }
}
