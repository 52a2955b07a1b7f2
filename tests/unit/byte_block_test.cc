#include "core/byte_block.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Fill(const ByteBlock& block, std::size_t bytes) {
  auto* p = static_cast<unsigned char*>(block.data());
  for (std::size_t i = 0; i < bytes; ++i)
    p[i] = static_cast<unsigned char>(i * 7 + 1);
}

// Whether the first `kept` bytes hold Fill's pattern and the rest, up to
// the block's size, are zero.
bool HoldsPatternThenZeros(const ByteBlock& block, std::size_t kept) {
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
TEST(ByteBlock, ResizingKeepsTheContentAcrossEverySize) {
  const std::size_t sizes[] = {
      1, 80, 4096, (64 << 10) - 1, 64 << 10, (1 << 20) + 3, 3 << 20};
  for (const std::size_t from : sizes) {
    for (const std::size_t to : sizes) {
      ByteBlock block;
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

// Which pages of a mapping are resident, one flag for each page.
std::vector<bool> ResidentPages(const ByteBlock& block) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags((block.size() + page - 1) / page);
  if (mincore(block.data(), block.size(), flags.data()) != 0) return {};
  std::vector<bool> resident;
  for (unsigned char flag : flags) resident.push_back((flag & 1) != 0);
  return resident;
}

// Prefaulting makes exactly the pages of the range resident (the range
// widened to whole pages, cut at the end of the mapping) and changes no
// byte; for a block from the heap it does nothing.
TEST(ByteBlock, PrefaultMakesTheRangesPagesPresentAndKeepsTheBytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  {
    ByteBlock probe;
    ASSERT_TRUE(probe.Map(16 * page));
    if (madvise(probe.data(), page, MADV_POPULATE_WRITE) != 0)
      GTEST_SKIP() << "the system cannot prefault (before Linux 5.14)";
    // An emulator may take the request as a hint and drop it.
    if (!ResidentPages(probe).at(0))
      GTEST_SKIP() << "the system accepts prefault requests but ignores them";
  }
  struct Case {
    std::size_t offset, bytes;
    std::size_t first_page, end_page;  // the pages expected resident
  };
  const Case cases[] = {
      {0, 1, 0, 1},
      {page + 5, 2 * page, 1, 4},
      {3 * page, page, 3, 4},
      {15 * page + 1, 10 * page, 15, 16},  // cut at the end
      {16 * page, page, 0, 0},             // wholly beyond: nothing
      {4 * page, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " + " << c.bytes);
    ByteBlock block;
    ASSERT_TRUE(block.Map(16 * page));  // too small to be given huge pages
    block.Prefault(c.offset, c.bytes);
    const std::vector<bool> resident = ResidentPages(block);
    ASSERT_EQ(resident.size(), 16u);
    for (std::size_t i = 0; i < resident.size(); ++i)
      EXPECT_EQ(resident[i], i >= c.first_page && i < c.end_page) << i;
    EXPECT_TRUE(HoldsPatternThenZeros(block, 0));
  }
  ByteBlock filled;
  ASSERT_TRUE(filled.Map(20 * page));
  Fill(filled, 5 * page + 3);
  filled.Prefault(0, 20 * page);
  EXPECT_TRUE(HoldsPatternThenZeros(filled, 5 * page + 3));
  ByteBlock small;
  ASSERT_TRUE(small.Map(100));
  Fill(small, 100);
  small.Prefault(0, 100);
  EXPECT_TRUE(HoldsPatternThenZeros(small, 100));
}

TEST(ByteBlock, MovedBlocksAreReleasedOnce) {
  for (const std::size_t bytes : {std::size_t{100}, std::size_t{1} << 20}) {
    ByteBlock first;
    ASSERT_TRUE(first.Map(bytes));
    ByteBlock second(std::move(first));
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(second.size(), bytes);
    ByteBlock third;
    ASSERT_TRUE(third.Map(bytes));
    third = std::move(second);  // releases third's own block
    EXPECT_EQ(third.size(), bytes);
  }
}

}  // namespace
