// The blocks of eight and sixteen digits, on this processor's path and on
// the portable one, and as a processor of the other byte order reads them.
#include "app/digit_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/byte_order.h"
#include "tests/unit/other_byte_order.h"

namespace {

TEST(ByteOrder, LoadsTheFirstByteLowestInEitherOrder) {
  const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\x88";
  EXPECT_EQ(LoadLittleEndian64(bytes.data()), 0x8807060504030201u);
  EXPECT_EQ(LoadLittleEndian64<kOtherOrder>(EveryEightReversed(bytes).data()),
            0x8807060504030201u);
}

// Each byte value at each place of a block of digits, and blocks of extreme
// and random digits.
std::vector<std::string> SixteenByteBlocks() {
  std::vector<std::string> blocks = {"0000000000000000", "9999999999999999",
                                     "0000000000000001", "1000000000000000"};
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < 16; ++at) {
      std::string block = "1234567890123456";
      block[at] = static_cast<char>(byte);
      blocks.push_back(block);
    }
  }
  std::mt19937_64 random(16);
  for (int i = 0; i < 1000; ++i) {
    std::string block(16, '0');
    for (char& c : block) c = static_cast<char>('0' + random() % 10);
    blocks.push_back(block);
  }
  return blocks;
}

// Every path, and the portable one in the other byte order, must agree
// with the value counted digit by digit, and refuse every block holding a
// byte other than "0" .. "9".
TEST(DigitBlocks, SixteenDigitsAgreeOnEveryPathInEitherByteOrder) {
  for (const std::string& block : SixteenByteBlocks()) {
    bool digits = true;
    uint64_t expected = 0;
    for (char c : block) {
      digits = digits && c >= '0' && c <= '9';
      expected = expected * 10 + static_cast<uint64_t>(c - '0');
    }
    const std::string other_order = EveryEightReversed(block);
    uint64_t native = 0, swar = 0, other = 0;
    ASSERT_EQ(SixteenDigitValue(block.data(), native), digits)
        << testing::PrintToString(block);
    ASSERT_EQ(SixteenDigitValueSwar(block.data(), swar), digits)
        << testing::PrintToString(block);
    ASSERT_EQ(SixteenDigitValueSwar<kOtherOrder>(other_order.data(), other),
              digits)
        << testing::PrintToString(block);
    if (digits) {
      ASSERT_EQ(native, expected) << block;
      ASSERT_EQ(swar, expected) << block;
      ASSERT_EQ(other, expected) << block;
    }
  }
}

TEST(DigitBlocks, EightDigitsReadAlikeInEitherByteOrder) {
  for (const std::string& block : SixteenByteBlocks()) {
    const std::string eight = block.substr(0, 8);
    const bool digits = std::all_of(eight.begin(), eight.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    const std::string other_order = EveryEightReversed(eight);
    uint64_t value = 0, other = 0;
    ASSERT_EQ(EightDigitValueAt(eight.data(), value), digits)
        << testing::PrintToString(eight);
    ASSERT_EQ(EightDigitValueAt<kOtherOrder>(other_order.data(), other), digits)
        << testing::PrintToString(eight);
    if (digits) {
      ASSERT_EQ(value, std::stoull(eight)) << eight;
      ASSERT_EQ(other, value) << eight;
    }
  }
}

}  // namespace
