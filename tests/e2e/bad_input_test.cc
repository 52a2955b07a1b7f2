// Malformed and hostile input: every file and path ends in its message or
// its report, never in a crash, a hang or stray output.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/test_util.h"

namespace {

struct BadFile {
  const char* name;
  std::string (*content)();  // made only by the test that uses it
  std::string out;           // standard output, UTF-8 text as EUC-JP
  std::string report;        // the expected report; empty for a normal end
  int term_signal = 0;       // the signal that ends the process after it
};

std::string RandomBytes(size_t count) {
  std::mt19937 generator(20261213);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string result;
  result.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) result += piece;
  return result;
}

void PrintTo(const BadFile& file, std::ostream* os) { *os << file.name; }

class BadFileTest : public testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, EndsInItsMessageOrReport) {
  const BadFile& file = GetParam();
  TempDir dir;
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  ProcessResult result =
      RunProcess(kProgram, {dir.Write("input", file.content())}, options);
  if (file.report.empty()) {
    ExpectNormalEnd(result, file.out);
  } else {
    EXPECT_EQ(result.out, file.out);
    ExpectReport(result.err, file.report);
    if (file.term_signal != 0)
      EXPECT_EQ(result.term_signal, file.term_signal);
    else
      EXPECT_EQ(result.exit_status, 1);
  }
}

const std::string kNotANumber00 = EucJp("0行0列目の成分は数値ではありません\n");

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    testing::Values(
        // The first line of the seeded bytes is no integer: one equation,
        // and its second line has too few columns.
        BadFile{"random_bytes", [] { return RandomBytes(1 << 16); },
                EucJp("行の数が足りません\n"), ""},
        BadFile{"nul_bytes", [] { return std::string(4096, '\0'); }, "", ""},
        BadFile{"nul_after_content",
                [] { return std::string("1\n2,4\0garbage", 13); }, "2\n", ""},
        // The mark makes the first field no integer: one equation, x = 2.
        BadFile{"byte_order_mark",
                [] {
                  return std::string(
                      "\xEF\xBB\xBF"
                      "2\n1,2,5\n3,4,6\n");
                },
                "2\n", ""},
        BadFile{"cr_only_line_ends",
                [] { return std::string("2\r1,2,5\r3,4,6\r"); }, "-4\n4.5\n",
                ""},
        // 4 MB in one line of 800,001 fields.
        BadFile{"long_single_line",
                [] { return "3," + Repeat("1.25,", 800'000); },
                EucJp("行の数が足りません\n"), ""},
        BadFile{"million_empty_lines", [] { return Repeat("\n", 1'000'000); },
                "",
                ReportLine1("EStringListError") +
                    "リストのインデックスが範囲を超えています (0).\n"},
        BadFile{"largest_n", [] { return std::string("2147483647\n"); }, "",
                ReportLine1("ERangeError") + "範囲チェックエラー.\n"},
        BadFile{"thousands_of_fields",
                [] { return "1\n" + Repeat("3 ", 5000) + "\n"; }, "1\n", ""},
        BadFile{"field_of_5000_digits",
                [] { return "1\n" + std::string(5000, '9') + ",1\n"; },
                kNotANumber00, ""},
        BadFile{"fraction_of_5000_digits",
                [] { return "1\n0." + std::string(5000, '0') + "1,1\n"; },
                EucJp("入力された方程式は解けません\n"), ""},
        BadFile{"exponent_4999", [] { return std::string("1\n1e4999,1\n"); },
                kNotANumber00, ""},
        BadFile{"exponent_minus_4999",
                [] { return std::string("1\n2,1e-4999\n"); }, "0\n", ""},
        BadFile{"exponent_5000", [] { return std::string("1\n1e5000,1\n"); },
                kNotANumber00, ""},
        BadFile{"digits_of_400",
                [] { return "1\n" + std::string(400, '7') + ",1\n"; }, "",
                ReportLine1("EOverflow") + "浮動小数点数のオーバーフロー.\n",
                SIGFPE}),
    [](const testing::TestParamInfo<BadFile>& info) {
      return info.param.name;
    });

TEST(BadPath, LongAndNonUtf8PathsArePrintedAsGiven) {
  for (const std::string& path :
       {std::string(4000, 'p'), std::string("/tmp/\xC3\x28\xFF\xFE")}) {
    ExpectNormalEnd(RunProcess(kProgram, {path}),
                    path + EucJp("は存在しません\n"));
  }
}

}  // namespace
