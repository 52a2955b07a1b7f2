#include "core/zeroed_block.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

TEST(ZeroedBlock,
     BlocksBeyondTwoGibibytesOfCountedBytesAreRangeErrors) {
  // The rule charges the counted size, not the real one: these blocks are a
  // few bytes each, but counted as up to 2^31 - 1 bytes.
  EXPECT_NO_THROW((ZeroedBlock<char>(1, INT32_MAX)));
  EXPECT_NO_THROW((ZeroedBlock<char>(3, 715827882)));  // 2^31 - 2 bytes
  EXPECT_THROW((ZeroedBlock<char>(3, 715827883)), ERangeError);
  EXPECT_THROW((ZeroedBlock<char>(2, 1 << 30)), ERangeError);
  EXPECT_THROW((ZeroedBlock<char>(INT32_MAX, INT32_MAX)), ERangeError);

  ZeroedBlock<double> block(5, sizeof(double));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Bits(block[i]), 0u);
  EXPECT_EQ(ZeroedBlock<double>().get(), nullptr);
}

TEST(RowTable, RowsStartZeroedAndSwapWithTheirBits) {
  RowTable table(3, 2);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(Bits(table[i][j]), 0u);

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
