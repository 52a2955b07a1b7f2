#include "runtime/charset_conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>

namespace {

// Texts of the kinds the program converts: Japanese, ASCII, both mixed,
// ending in either, and a broken surrogate.
constexpr std::u16string_view kTexts[] = {
    u"浮動小数点数のオーバーフロー",
    u"CTRL-C",
    u"I/O エラー (%d)",
    u"0 による浮動小数点数除算",
    u"アドレス %p に対するアクセス違反が発生しました。",
    u"a\xD800z",
    u"",
};

// One converter for every text gives each text the bytes that a converter
// opened for it alone gives: in a stateful set (ISO-2022-JP) every text
// starts in the initial state and ends back in it; where the set lacks a
// character, "?" stands in for it.
TEST(LocaleCharsetConverter, OneConverterForManyTextsGivesTheBytesOfOneEach) {
  for (const char* charset : {"UTF-8", "EUC-JP", "ISO-2022-JP", "ASCII"}) {
    LocaleCharsetConverter shared(charset);
    ASSERT_TRUE(shared.ok()) << charset;
    // Twice round, so that every text also follows every other.
    for (int round = 0; round < 2; ++round) {
      for (std::u16string_view text : kTexts) {
        LocaleCharsetConverter own(charset);
        std::string expected, actual;
        ASSERT_TRUE(own.Convert(text, expected));
        ASSERT_TRUE(shared.Convert(text, actual));
        EXPECT_EQ(actual, expected) << charset;
      }
    }
  }
}

// The units as a processor of the other byte order holds them, read from
// their bytes on this one, convert to the same bytes as this processor's.
TEST(LocaleCharsetConverter, UnitsInEitherByteOrderGiveTheSameBytes) {
  constexpr std::endian kOtherOrder = std::endian::native == std::endian::little
                                          ? std::endian::big
                                          : std::endian::little;
  for (const char* charset : {"UTF-8", "EUC-JP", "ISO-2022-JP", "ASCII"}) {
    LocaleCharsetConverter native(charset);
    LocaleCharsetConverter other(charset, kOtherOrder);
    ASSERT_TRUE(other.ok()) << charset;
    for (std::u16string_view text : kTexts) {
      std::u16string swapped(text);
      for (char16_t& unit : swapped)
        unit = static_cast<char16_t>(unit << 8 | unit >> 8);
      std::string expected, actual;
      ASSERT_TRUE(native.Convert(text, expected));
      ASSERT_TRUE(other.Convert(swapped, actual));
      EXPECT_EQ(actual, expected) << charset;
    }
  }
  // And the text is the text: "CTRL-C" in UTF-8 is its ASCII bytes.
  std::string out;
  ASSERT_TRUE(LocaleCharsetConverter("UTF-8", kOtherOrder)
                  .Convert(u"\u4300\u5400\u5200\u4C00\u2D00\u4300", out));
  EXPECT_EQ(out, "CTRL-C");
}

TEST(LocaleCharsetConverter, StatefulTextsStartAndEndInTheInitialState) {
  LocaleCharsetConverter converter("ISO-2022-JP");
  std::string first, second;
  ASSERT_TRUE(converter.Convert(u"CTRL-Cの", first));
  ASSERT_TRUE(converter.Convert(u"の", second));
  // "の" is ESC $ B, 0x24 0x4E, then ESC ( B back to ASCII.
  EXPECT_EQ(first, "CTRL-C\x1B$B$N\x1B(B");
  EXPECT_EQ(second, "\x1B$B$N\x1B(B");
}

TEST(LocaleCharsetConverter, UnknownCharsetConvertsNothing) {
  LocaleCharsetConverter converter("NO-SUCH-CHARSET");
  EXPECT_FALSE(converter.ok());
  std::string out;
  EXPECT_FALSE(converter.Convert(u"CTRL-C", out));
}

}  // namespace
