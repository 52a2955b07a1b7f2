/*
 * Checks FormatMessage on literal formats and arguments: placeholders take the arguments in order,
 * and everything else passes through byte for byte.
 */
#include "runtime/message_format.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(FormatMessage, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatMessage("%d,%d", {-3, 0}), "-3,0");
  EXPECT_EQ(FormatMessage("[%s]", {"path"}), "[path]");
  // Padded with zeros to 8 upper-case digits, with no 0x prefix.
  EXPECT_EQ(FormatMessage("%p", {reinterpret_cast<const void*>(0xA1B2)}),
            "0000A1B2");
  // An address beyond 4 GiB, which only a 64-bit process has, takes the
  // digits it needs; a 32-bit process's widest has 8.
  if constexpr (sizeof(void*) >= 8) {
    EXPECT_EQ(FormatMessage("%p", {reinterpret_cast<const void*>(
                                      static_cast<uintptr_t>(0x7FFF12345678))}),
              "7FFF12345678");
  } else {
    EXPECT_EQ(FormatMessage("%p", {reinterpret_cast<const void*>(UINTPTR_MAX)}),
              "FFFFFFFF");
  }
  EXPECT_EQ(FormatMessage("%d", {-2147483648LL}), "-2147483648");
}

TEST(FormatMessage, InsertedBytesAreNeverReadAsAFormat) {
  // Were the inserted text scanned again, its %d would take the 7.
  EXPECT_EQ(FormatMessage("%s=%d", {"%d%s", 7}), "%d%s=7");
  // The explicit length keeps the bytes from the NUL on.
  std::string with_nul("a\0b", 3);
  EXPECT_EQ(FormatMessage("<%s>", {with_nul}), "<" + with_nul + ">");
}

TEST(FormatMessage, OtherBytesAreCopied) {
  EXPECT_EQ(FormatMessage("\xA4\xCF%x%", {}), "\xA4\xCF%x%");
  EXPECT_EQ(FormatMessage("100% %s", {"sure"}), "100% sure");
  // A placeholder left without an argument stays as written.
  EXPECT_EQ(FormatMessage("%s and %s", {"one"}), "one and %s");
}
