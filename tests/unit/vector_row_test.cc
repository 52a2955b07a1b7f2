#include "core/vector_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/row_update.h"
#include "tests/support/row_update_sampling.h"

namespace {

// The count of unsafe b that decides whether a row goes to the scalar loop
// must take in every nonzero b outside [b_low, b_high], and, counted by
// bins of 16 binades, nothing beyond 2^16 of the bounds; on pivot rows
// whose magnitudes span the whole double range, zeros, subnormals,
// infinities and NaNs included.
TEST(VectorRowTest, UnsafeCountCoversEveryUnsafeB) {
#if defined(__x86_64__) || defined(__i386__)
  // There VectorRow takes the FMA instruction, as do its callers.
  if (!Avx2FmaUsable() && !Avx512Usable())
    GTEST_SKIP() << "VectorRow needs FMA, which this processor lacks";
#endif
  row_update_sampling::Operands draw(2026);
  int rows_with_unsafe_b = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const int count = draw.Between(1, 80);
    std::vector<double> pivot_row(count);
    for (double& b : pivot_row) {
      const int kind = draw.Between(0, 19);
      b = kind == 0   ? 0.0
          : kind == 1 ? __builtin_inf()
          : kind == 2 ? __builtin_nan("")
                      : std::ldexp(draw.Significand(),
                                   draw.Between(trial % 2 ? -1074 : -60,
                                                trial % 2 ? 1023 : 60));
      b = draw.Sign(b);
    }
    const double pivot =
        draw.Sign(std::ldexp(draw.Significand(), draw.Between(-990, 990)));
    const double factor =
        draw.Sign(std::ldexp(draw.Significand(), draw.Between(-890, 990)));
    const PivotStep step(pivot, pivot_row.data(), count);
    const VectorRow vector_row(factor, step);
    if (!vector_row.approximate) continue;
    if (vector_row.every_b_safe) {
      EXPECT_EQ(vector_row.unsafe_b, 0);
      continue;
    }
    int unsafe = 0, near_or_unsafe = 0;
    const double low = std::fmax(vector_row.b_low, 0x1p-1022);
    for (double b : pivot_row) {
      const double magnitude = std::fabs(b);
      if (magnitude == 0.0) continue;
      unsafe +=
          !(magnitude >= vector_row.b_low && magnitude <= vector_row.b_high);
      near_or_unsafe += !(magnitude >= low * 0x1p16 &&
                          magnitude <= vector_row.b_high * 0x1p-16);
    }
    rows_with_unsafe_b += unsafe > 0;
    ASSERT_GE(vector_row.unsafe_b, unsafe) << "trial " << trial;
    ASSERT_LE(vector_row.unsafe_b, near_or_unsafe) << "trial " << trial;
  }
  EXPECT_GT(rows_with_unsafe_b, 500);
}

}  // namespace
