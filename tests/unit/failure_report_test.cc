#include "runtime/failure_report.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

// An error raised at no code address: the loader knows no module there, so
// the first line of its report is fixed.
template <class E>
E AtNoAddress(E error) {
  error.SetAddress(nullptr);
  return error;
}

std::string FirstLine(const std::string& class_name) {
  return class_name + "がモジュール <unknown> の 00000000 で発生しました。\n";
}

TEST(FormatFailureReport, ClosesTheMessageWithAFullStopUnlessItHasOne) {
  Utf8Messages utf8;
  struct Case {
    std::string message;
    std::string second_line;
  };
  const Case cases[] = {
      {"abc", "abc.\n"},
      {"abc.", "abc.\n"},
      {"", "\n"},
      // The ideographic full stop is another byte: it gets one.
      {"終了しました。", "終了しました。.\n"},
      {"1.5 ", "1.5 .\n"},
      // Only the last byte counts; EUC-JP bytes pass unconverted.
      {EucJp("成分[0]はベクトルの範囲外です."),
       EucJp("成分[0]はベクトルの範囲外です.") + "\n"},
      {"%s%d%p", "%s%d%p.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(FormatFailureReport(AtNoAddress(Exception(c.message))),
              FirstLine("Exception") + c.second_line);
  }
}

TEST(FormatFailureReport, NamesClassModuleAndAddress) {
  Utf8Messages utf8;
  // An address below the lowest the kernel maps (64 KiB) lies in no
  // module, in a 32-bit process as in a 64-bit one (where 0804A1B2 would
  // serve as well, but a 32-bit program's code lies there).
  ERangeError error("範囲チェックエラー", 0);
  error.SetAddress(reinterpret_cast<const void*>(0xA1B2));
  EXPECT_EQ(FormatFailureReport(error),
            "ERangeErrorがモジュール <unknown> の 0000A1B2 で発生しました。\n"
            "範囲チェックエラー.\n");

  // An address in this program's code names the program.
  EOverflow overflow("x", 8);
  overflow.SetAddress(reinterpret_cast<const void*>(&FormatFailureReport));
  const std::string report = FormatFailureReport(overflow);
  EXPECT_EQ(report.substr(0, report.find(" の ")),
            "EOverflowがモジュール unit_tests");
}

TEST(FormatFailureReport, IsCutAfter1023Bytes) {
  Utf8Messages utf8;
  const std::string line1 = FirstLine("EFOpenError");  // 78 bytes
  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      // The report is exactly 1023 bytes, then one byte more.
      {"fits", std::string(1023 - line1.size() - 2, 'a')},
      {"one byte over", std::string(1023 - line1.size() - 1, 'a')},
      // The cut falls inside a three-byte character.
      {"inside a character", std::string(1, 'a') +
                                 [] {
                                   std::string text;
                                   for (int i = 0; i < 400; ++i) text += "あ";
                                   return text;
                                 }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = line1 + c.message + ".\n";
    const std::string report =
        FormatFailureReport(AtNoAddress(EFOpenError(c.message)));
    if (whole.size() <= 1023) {
      EXPECT_EQ(report, whole);
    } else {
      EXPECT_EQ(report.size(), 1023u);
      EXPECT_EQ(report, whole.substr(0, 1023));
    }
  }
}

}  // namespace
