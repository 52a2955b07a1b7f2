/*
 * Checks that a new row table holds only zero bits, that swapping two rows exchanges their
 * pointers while the elements stay where they are, and that an oversized table throws.
 */
#include "core/row_table.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

TEST(RowTable, RowsStartZeroedAndSwapWithTheirBits) {
  RowTable table(3, 2);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(Bits(table[i][j]), 0u);

  // -0.0 compares equal to 0.0, so a sign lost in the swap would show only in the bits.
  table[0][1] = -0.0;
  table[2][0] = 0.1;
  double* const row0 = table[0];
  double* const row2 = table[2];
  table.SwapRows(0, 2);
  EXPECT_EQ(table[0], row2);
  EXPECT_EQ(table[2], row0);
  EXPECT_EQ(table.rows()[0], row2);
  EXPECT_SAME_DOUBLE(0.1, table[0][0]);
  EXPECT_SAME_DOUBLE(-0.0, table[2][1]);
}

TEST(RowTable, TableBeyondTheSizingRuleIsARangeError) {
  // The row table is charged 4 bytes per row: 2^29 rows are 2^31 bytes.
  EXPECT_THROW(RowTable((1 << 29), 1), ERangeError);
}

}  // namespace
