/*
 * Checks which parts of a format FormatMessage replaces with its arguments and which it copies as
 * they stand.
 */
#include "runtime/message_format.h"

#include <gtest/gtest.h>

TEST(FormatMessage, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatMessage("%d,%d", {-3, 0}), "-3,0");
  EXPECT_EQ(FormatMessage("[%s]", {"path"}), "[path]");
  // Pointers are padded with zeros to at least eight digits, and longer ones stay whole.
  EXPECT_EQ(FormatMessage("%p", {reinterpret_cast<const void*>(0xA1B2)}),
            "0000A1B2");
  EXPECT_EQ(
      FormatMessage("%p", {reinterpret_cast<const void*>(0x7FFF12345678)}),
      "7FFF12345678");
  EXPECT_EQ(FormatMessage("%d", {-2147483648LL}), "-2147483648");
}

TEST(FormatMessage, InsertedBytesAreNeverReadAsAFormat) {
  EXPECT_EQ(FormatMessage("%s=%d", {"%d%s", 7}), "%d%s=7");
  std::string with_nul("a\0b", 3);
  EXPECT_EQ(FormatMessage("<%s>", {with_nul}), "<" + with_nul + ">");
}

TEST(FormatMessage, OtherBytesAreCopied) {
  EXPECT_EQ(FormatMessage("\xA4\xCF%x%", {}), "\xA4\xCF%x%");
  EXPECT_EQ(FormatMessage("100% %s", {"sure"}), "100% sure");
  // A placeholder left without an argument stays in the text as written.
  EXPECT_EQ(FormatMessage("%s and %s", {"one"}), "one and %s");
}
