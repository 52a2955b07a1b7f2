#include "core/zeroed_block.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

TEST(ZeroedBlock, BlocksBeyondTwoGibibytesOfCountedBytesAreRangeErrors) {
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

}  // namespace
