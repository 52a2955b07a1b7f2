// The x86-64 panel updates against the x87 loop on single steps, lane by
// lane; their whole eliminations are in row_update_exactness_test.cc.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/extended.h"
#include "core/row_update.h"
#include "core/row_update_internal.h"
#include "tests/support/row_update_sampling.h"

namespace {

using row_update_sampling::Operands;

// The x86-64 panel updates, each where the processor can run it.
class PanelUpdateTest : public testing::TestWithParam<RowUpdateChoice> {
 protected:
  void SetUp() override {
    if (!Usable(GetParam())) GTEST_SKIP() << "not usable here";
  }
};

INSTANTIATE_TEST_SUITE_P(
    , PanelUpdateTest,
    testing::Values(RowUpdateChoice::kAvx512, RowUpdateChoice::kAvx2),
    [](const testing::TestParamInfo<RowUpdateChoice>& info) {
      return info.param == RowUpdateChoice::kAvx512 ? "Avx512" : "Avx2";
    });

// One step of the panel update on panels of special values, row by row
// against the x87 loop on the same elements, with the same overflow flag.
// Here factors may be infinite and a NaN may face a zero b, which whole
// eliminations hide: their NaNs take over the row at the next step anyway.
// Panels of 29 rows (a partial block of eight and of four) and 300 (more
// than one group of blocks), up to 20 columns (more than one run of
// columns), the pivot row in various lanes, and slices of the rows that
// leave rows on either side alone.
TEST_P(PanelUpdateTest, OneStepAgreesWithX87RowByRow) {
  const double nan = std::bit_cast<double>(uint64_t{0x7FF800000000ABCD});
  const PanelUpdate update = RowUpdatesFor(GetParam()).panel;
  ASSERT_NE(update, nullptr);
  Operands draw(35);
  auto special = [&] {
    switch (draw.Between(0, 11)) {
      case 0:
        return 0.0;
      case 1:
        return -0.0;
      case 2:
        return draw.Sign(HUGE_VAL);
      case 3:
        return nan;
      case 4:
        return draw.Sign(std::ldexp(draw.Significand(), -1074 + 20));
      case 5:
        return draw.Sign(
            std::ldexp(draw.Significand(), draw.Between(-1000, -890)));
      case 6:
        return draw.Sign(
            std::ldexp(draw.Significand(), draw.Between(990, 1023)));
      default:
        return draw.Typical();
    }
  };
  struct Slice {
    int32_t rows, begin, end;
  };
  int failures = 0;
  for (const Slice slice : {Slice{29, 0, 29}, Slice{29, 8, 26},
                            Slice{300, 0, 300}, Slice{300, 8, 299}}) {
    const int32_t stride = (slice.rows + 7) / 8 * 8;
    for (const int32_t width : {0, 1, 7, 15, 20}) {
      for (const int32_t pivot_index : {0, 5, 28}) {
        for (const double pivot : {1.5, -0x1p-1000, 0x1.fffp999, 0x1p-1001}) {
          std::vector<double> storage(stride * (width + 1) + 8);
          // On a 64-byte boundary, as the panel update requires.
          double* const column = std::bit_cast<double*>(
              (std::bit_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t{63});
          for (int32_t c = 0; c <= width; ++c)
            for (int32_t r = 0; r < slice.rows; ++r)
              column[c * stride + r] = special();
          column[pivot_index] = pivot;
          std::vector<double> expected(column, column + stride * (width + 1));
          const Extended extended_pivot = ExtendedOf(pivot);
          ClearExtendedFlags();
          for (int32_t r = slice.begin; r < slice.end; ++r) {
            const double factor = expected[r];
            if (r == pivot_index || factor == 0.0) continue;
            for (int32_t c = 1; c <= width; ++c)
              expected[c * stride + r] = UpdatedElement(
                  expected[c * stride + r], ExtendedOf(factor),
                  expected[c * stride + pivot_index], extended_pivot);
            expected[r] = +0.0;
          }
          const bool expected_overflow = ExtendedOverflowFlagSet();
          ClearExtendedFlags();
          update(column, stride, width, slice.begin, slice.end, pivot_index);
          const bool overflow = ExtendedOverflowFlagSet();
          bool same = overflow == expected_overflow;
          for (int32_t e = 0; e < stride * (width + 1); ++e)
            same = same && std::bit_cast<uint64_t>(column[e]) ==
                               std::bit_cast<uint64_t>(expected[e]);
          if (!same && ++failures <= 5)
            ADD_FAILURE() << std::hexfloat << slice.rows << " rows from "
                          << slice.begin << " to " << slice.end << ", width "
                          << width << ", pivot row " << pivot_index
                          << ", pivot " << pivot;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
