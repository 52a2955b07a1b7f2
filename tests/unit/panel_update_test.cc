// The AVX-512 panel update against the x87 loop on single steps, lane by
// lane; its whole eliminations are in row_update_exactness_test.cc.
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

// One step of the panel update on panels of special values, row by row
// against the x87 loop on the same elements, with the same overflow flag.
// Here factors may be infinite and a NaN may face a zero b, which whole
// eliminations hide: their NaNs take over the row at the next step anyway.
// Panels of 29 rows (a partial block of eight) and up to 20 columns (more
// than one run of columns), the pivot row in various lanes.
TEST(PanelUpdateTest, OneStepAgreesWithX87RowByRow) {
  if (!Usable(RowUpdateChoice::kAvx512)) GTEST_SKIP() << "AVX-512 not usable";
  const double nan = std::bit_cast<double>(uint64_t{0x7FF800000000ABCD});
  const PanelUpdate update = RowUpdatesFor(RowUpdateChoice::kAvx512).panel;
  constexpr int32_t kRows = 29, kStride = 32;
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
  int failures = 0;
  for (const int32_t width : {0, 1, 7, 15, 20}) {
    for (const int32_t pivot_index : {0, 5, 28}) {
      for (const double pivot : {1.5, -0x1p-1000, 0x1.fffp999, 0x1p-1001}) {
        std::vector<double> storage(kStride * (width + 1) + 8);
        // On a 64-byte boundary, as the panel update requires.
        double* const column = std::bit_cast<double*>(
            (std::bit_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t{63});
        for (int32_t c = 0; c <= width; ++c)
          for (int32_t r = 0; r < kRows; ++r)
            column[c * kStride + r] = special();
        column[pivot_index] = pivot;
        std::vector<double> expected(column, column + kStride * (width + 1));
        const Extended extended_pivot = ExtendedOf(pivot);
        ClearExtendedFlags();
        for (int32_t r = 0; r < kRows; ++r) {
          const double factor = expected[r];
          if (r == pivot_index || factor == 0.0) continue;
          for (int32_t c = 1; c <= width; ++c)
            expected[c * kStride + r] = UpdatedElement(
                expected[c * kStride + r], ExtendedOf(factor),
                expected[c * kStride + pivot_index], extended_pivot);
          expected[r] = +0.0;
        }
        const bool expected_overflow = ExtendedOverflowFlagSet();
        ClearExtendedFlags();
        update(column, kStride, width, 0, kRows, pivot_index);
        const bool overflow = ExtendedOverflowFlagSet();
        bool same = overflow == expected_overflow;
        for (int32_t e = 0; e < kStride * (width + 1); ++e)
          same = same && std::bit_cast<uint64_t>(column[e]) ==
                             std::bit_cast<uint64_t>(expected[e]);
        if (!same && ++failures <= 5)
          ADD_FAILURE() << std::hexfloat << "width " << width << ", pivot row "
                        << pivot_index << ", pivot " << pivot;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
