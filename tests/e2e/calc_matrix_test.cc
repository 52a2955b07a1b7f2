// The program as a user runs it: what reaches standard output and standard
// error, and how the process ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

// ---------------------------------------------------------------------------
// Ordinary runs: results or one message line, exit status 0.

struct OutputCase {
  // File name in the fixtures directory; its part before the dot also names the test, so it must
  // be unique in the list.
  const char* fixture;
  // The exact bytes of standard output; empty when the program must print nothing.
  std::string out;
};

// googletest finds this by argument-dependent lookup and shows the file name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const OutputCase& test_case, std::ostream* os) {
  *os << test_case.fixture;
}

class OrdinaryRun : public testing::TestWithParam<OutputCase> {};

TEST_P(OrdinaryRun, PrintsExactlyThis) {
  ExpectNormalEnd(RunProcess(kProgram, {Fixture(GetParam().fixture)}),
                  GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OrdinaryRun,
    testing::Values(
        OutputCase{"example.txt", "-4\n4.5\n"},
        OutputCase{"crlf.txt", "-4\n4.5\n"},
        OutputCase{"three_unknowns.txt", "0.5\n0.5\n-0.5\n"},
        OutputCase{"extra_fields_and_lines.txt", "-4\n4.5\n"},
        OutputCase{"empty.txt", ""}, OutputCase{"n_zero.txt", "2\n"},
        OutputCase{"n_negative.txt", "2\n"},
        OutputCase{"n_not_integer.txt", "2\n"},
        OutputCase{"negative_zero.txt", "0\n"},
        // The second pivot is subnormal: its reciprocal lies beyond the
        // double range, and nothing may compute it where that would flag
        // an overflow of the elimination.
        OutputCase{"subnormal_pivot.txt",
                   "3.40991576626512E-254\n-2.2576486870176E58\n"},
        OutputCase{"too_few_lines.txt", EucJp("行の数が足りません\n")},
        OutputCase{"too_few_columns.txt", EucJp("1行目の列の数が足りません\n")},
        OutputCase{"blank_equation_line.txt",
                   EucJp("1行目の列の数が足りません\n")},
        OutputCase{"not_a_number.txt",
                   EucJp("1行1列目の成分は数値ではありません\n")},
        OutputCase{"empty_field.txt",
                   EucJp("0行1列目の成分は数値ではありません\n")},
        OutputCase{"singular.txt", EucJp("入力された方程式は解けません\n")}),
    [](const testing::TestParamInfo<OutputCase>& info) {
      std::string name = info.param.fixture;
      return name.substr(0, name.find('.'));
    });

TEST(MissingPath, PrintsThePathAsGiven) {
  ExpectNormalEnd(RunProcess(kProgram, {"no/such file"}),
                  "no/such file" + EucJp("は存在しません\n"));
  // No argument and an empty argument both act as an empty path, so nothing stands before the
  // message.
  ExpectNormalEnd(RunProcess(kProgram, {}), EucJp("は存在しません\n"));
  ExpectNormalEnd(RunProcess(kProgram, {""}), EucJp("は存在しません\n"));
  // Path bytes are inserted unchanged, whatever their encoding.
  ExpectNormalEnd(RunProcess(kProgram, {"\xff\xfe%s%d"}),
                  "\xff\xfe%s%d" + EucJp("は存在しません\n"));
}

// Messages on standard output stay in EUC-JP even under a UTF-8 or C locale, unlike the error
// reports, which follow the locale's character set.
TEST(MessagesAndResults, AreTheSameBytesInEveryLocale) {
  for (const char* locale : {"ja_JP.EUC-JP", "ja_JP.UTF-8", "C"}) {
    // Names the locale in a failure, since the loop runs the same checks for each.
    SCOPED_TRACE(locale);
    ProcessOptions options;
    options.env = Locale(locale);
    ExpectNormalEnd(RunProcess(kProgram, {Fixture("singular.txt")}, options),
                    EucJp("入力された方程式は解けません\n"));
    ExpectNormalEnd(RunProcess(kProgram, {Fixture("example.txt")}, options),
                    "-4\n4.5\n");
  }
}

TEST(CommaLocale, ReadsAndPrintsTheCommaAsDecimalSeparator) {
  ProcessOptions options;
  options.env = Locale("de_DE.UTF-8");
  ExpectNormalEnd(RunProcess(kProgram, {Fixture("comma_decimal.txt")}, options),
                  "0,5\n2,5\n");
  // "1.5" is no number there.
  TempDir dir;
  // With a decimal point this would be the equation 1.5x = 3. Under the comma locale its first
  // field is rejected, and the message counts rows and columns from 0, hence row 0, column 0.
  std::string file = dir.Write("dot.txt", "1\n1.5,3\n");
  ExpectNormalEnd(RunProcess(kProgram, {file}, options),
                  EucJp("0行0列目の成分は数値ではありません\n"));
}

// Only the first argument counts; "--help" after it is not taken as an option.
TEST(Arguments, FurtherArgumentsAreIgnored) {
  ExpectNormalEnd(RunProcess(kProgram, {Fixture("example.txt"), "--help", "x"}),
                  "-4\n4.5\n");
}

}  // namespace
