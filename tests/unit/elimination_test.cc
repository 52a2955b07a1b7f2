#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/Matrix.h"
#include "core/elimination_internal.h"
#include "runtime/errors.h"
#include "tests/test_util.h"
#include "tests/unit/matrix_rows.h"

namespace {

TEST(EliminationTest, ReducesToDiagonalWithExtendedIntermediates) {
  const double two_thirds = 2.0 / 3.0;  // the double nearest to 2/3
  struct Case {
    const char* name;
    Rows input, expected;
  };
  const Case cases[] = {
      // Equal magnitudes in column 0: the upper row stays the pivot row.
      {"no exchange", {{2, 1, 3}, {-2, 1, 1}}, {{2, 0, 1}, {0, 2, 4}}},
      // Rows exchanged at step 0; row 0 is reduced again at step 1, and
      // 6 - 12/d in extended precision gives -(12 + 2^-49).
      {"exchange",
       {{1, 2, 5}, {3, 4, 6}},
       {{3, 0, -(12 + std::ldexp(1.0, -49))}, {0, two_thirds, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto matrix = MakeMatrix(c.input);
    EXPECT_TRUE(Eliminate(*matrix));
    ExpectSameRows(c.expected, *matrix);
  }
}

TEST(EliminationTest, EliminatedElementIsExactlyPositiveZero) {
  // (0.1 * 1.3) / 1.3 is not 0.1 in extended precision, so computing the
  // eliminated element would leave a residue of about 2^-67.
  auto matrix = MakeMatrix({{1.3, 1, 1}, {0.1, 1, 1}});
  EXPECT_TRUE(Eliminate(*matrix));
  EXPECT_EQ(Bits(matrix->FData[1][0]), 0u);
  EXPECT_SAME_DOUBLE(1.3, matrix->FData[0][0]);
  EXPECT_SAME_DOUBLE(0.0, matrix->FData[0][1]);
}

TEST(EliminationTest, SingularStepReturnsFalseKeepingEarlierChanges) {
  // Step 0 skips row 1 because its factor is -0.0 (a zero), so its -0.0
  // elements keep their sign; step 1 finds no nonzero pivot.
  auto matrix = MakeMatrix({{1, 2, 3}, {-0.0, -0.0, 5}});
  EXPECT_FALSE(Eliminate(*matrix));
  ExpectSameRows({{1, 2, 3}, {-0.0, -0.0, 5}}, *matrix);

  // Step 1 is reached after row 1 was reduced by row 0.
  matrix = MakeMatrix({{1, 1, 2}, {1, 1, 3}});
  EXPECT_FALSE(Eliminate(*matrix));
  ExpectSameRows({{1, 1, 2}, {0, 0, 1}}, *matrix);

  // An all-zero first column fails at once, leaving the matrix untouched.
  matrix = MakeMatrix({{0, 0, 1}, {0, 1, 2}});
  EXPECT_FALSE(Eliminate(*matrix));
  ExpectSameRows({{0, 0, 1}, {0, 1, 2}}, *matrix);
}

// Blocks of steps report what single steps report. Step 0 stores an
// overflow in the last column, which a block leaves for its later pass over
// the columns to its right, and step 1 finds no pivot: the overflow still
// counts. Without the overflow, the same steps give "no pivot" and the same
// elements.
TEST(EliminationTest, BlocksOfStepsReportWhatSingleStepsReport) {
  const Rows overflow_then_no_pivot = {
      {1, 1, 1, 1e308}, {-1, -1, -1, 1e308}, {0, 0, 0, 5}};
  const Rows no_pivot = {{1, 1, 1, 1}, {-1, -1, -1, 1}, {0, 0, 0, 5}};
  for (const int32_t block_steps : {1, 2, 3, 32}) {
    for (const RowUpdates& updates :
         {RowUpdates(UpdateRowScalar), FastestRowUpdates()}) {
      SCOPED_TRACE(testing::Message() << "blocks of " << block_steps);
      auto matrix = MakeMatrix(overflow_then_no_pivot);
      EXPECT_THROW(EliminateWith(*matrix, updates, block_steps), EOverflow);
      matrix = MakeMatrix(no_pivot);
      EXPECT_FALSE(EliminateWith(*matrix, updates, block_steps));
      ExpectSameRows({{1, 1, 1, 1}, {0, 0, 0, 2}, {0, 0, 0, 5}}, *matrix);
    }
  }
}

}  // namespace
