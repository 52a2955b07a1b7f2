#include "core/anonymous_mapping.h"

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

void Fill(const AnonymousMapping& block, std::size_t bytes) {
  auto* p = static_cast<unsigned char*>(block.data());
  for (std::size_t i = 0; i < bytes; ++i)
    p[i] = static_cast<unsigned char>(i * 7 + 1);
}

// Whether the first `kept` bytes hold Fill's pattern and the rest, up to
// the block's size, are zero.
bool HoldsPatternThenZeros(const AnonymousMapping& block, std::size_t kept) {
  const auto* p = static_cast<const unsigned char*>(block.data());
  for (std::size_t i = 0; i < block.size(); ++i) {
    const unsigned char expected =
        i < kept ? static_cast<unsigned char>(i * 7 + 1) : 0;
    if (p[i] != expected) return false;
  }
  return true;
}

// Small blocks come from the heap, large ones are mappings; growing and
// shrinking across that line must keep the content and zero the rest.
TEST(AnonymousMapping, ResizingKeepsTheContentAcrossEverySize) {
  const std::size_t sizes[] = {1, 80, 4096, (64 << 10) - 1, 64 << 10,
                               (1 << 20) + 3, 3 << 20};
  for (const std::size_t from : sizes) {
    for (const std::size_t to : sizes) {
      AnonymousMapping block;
      ASSERT_TRUE(block.Map(from));
      ASSERT_TRUE(HoldsPatternThenZeros(block, 0)) << from;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % 64, 0u);
      Fill(block, from);
      ASSERT_TRUE(block.Resize(to)) << from << " to " << to;
      EXPECT_EQ(block.size(), to);
      EXPECT_TRUE(HoldsPatternThenZeros(block, from < to ? from : to))
          << from << " to " << to;
    }
  }
}

TEST(AnonymousMapping, MovedBlocksAreReleasedOnce) {
  for (const std::size_t bytes : {std::size_t{100}, std::size_t{1} << 20}) {
    AnonymousMapping first;
    ASSERT_TRUE(first.Map(bytes));
    AnonymousMapping second(std::move(first));
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(second.size(), bytes);
    AnonymousMapping third;
    ASSERT_TRUE(third.Map(bytes));
    third = std::move(second);  // releases third's own block
    EXPECT_EQ(third.size(), bytes);
  }
}

}  // namespace
