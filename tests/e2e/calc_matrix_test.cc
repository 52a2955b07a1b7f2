// The program as a user runs it: what reaches standard output and standard
// error, and how the process ends.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

// ---------------------------------------------------------------------------
// Ordinary runs: results or one message line, exit status 0.

struct OutputCase {
  const char* fixture;
  std::string out;
};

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
        OutputCase{"empty.txt", ""},
        OutputCase{"n_zero.txt", "2\n"},
        OutputCase{"n_negative.txt", "2\n"},
        OutputCase{"n_not_integer.txt", "2\n"},
        OutputCase{"negative_zero.txt", "0\n"},
        OutputCase{"too_few_lines.txt", EucJp("行の数が足りません\n")},
        OutputCase{"too_few_columns.txt",
                   EucJp("1行目の列の数が足りません\n")},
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
  ExpectNormalEnd(RunProcess(kProgram, {}), EucJp("は存在しません\n"));
  ExpectNormalEnd(RunProcess(kProgram, {""}), EucJp("は存在しません\n"));
  // Path bytes are inserted unchanged, whatever their encoding.
  ExpectNormalEnd(RunProcess(kProgram, {"\xff\xfe%s%d"}),
                  "\xff\xfe%s%d" + EucJp("は存在しません\n"));
}

TEST(MessagesAndResults, AreTheSameBytesInEveryLocale) {
  for (const char* locale : {"ja_JP.EUC-JP", "ja_JP.UTF-8", "C"}) {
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
  std::string file = dir.Write("dot.txt", "1\n1.5,3\n");
  ExpectNormalEnd(RunProcess(kProgram, {file}, options),
                  EucJp("0行0列目の成分は数値ではありません\n"));
}

TEST(Arguments, FurtherArgumentsAreIgnored) {
  ExpectNormalEnd(
      RunProcess(kProgram, {Fixture("example.txt"), "--help", "x"}),
      "-4\n4.5\n");
}

// ---------------------------------------------------------------------------
// Errors that escape the run: the two-line report and exit status 1, or the
// error's signal.

const std::string kListIndexMessage =
    "リストのインデックスが範囲を超えています (0).\n";

// The report's texts are in the locale's character set: all of it in
// EUC-JP and UTF-8, one "?" per other character in plain ASCII, with or
// without an "en_US" locale to fall back on.
TEST(FailureReport, EmptyFirstLineInEachCharacterSet) {
  const std::string report =
      ReportLine1("EStringListError") + kListIndexMessage;
  struct LocaleCase {
    std::vector<std::string> env;
    std::string err;
  };
  const LocaleCase cases[] = {
      {Locale("ja_JP.EUC-JP"), EucJp(report)},
      {Locale("ja_JP.UTF-8"), report},
      {{"LOCPATH=" + kLocales, "LC_ALL=C"}, Ascii(report)},
      {{"LOCPATH=/nonexistent", "LC_ALL=C"}, Ascii(report)},
  };
  for (const LocaleCase& test_case : cases) {
    SCOPED_TRACE(test_case.env.back());
    ProcessOptions options;
    options.env = test_case.env;
    ProcessResult result =
        RunProcess(kProgram, {Fixture("empty_first_line.txt")}, options);
    EXPECT_EQ(result.out, "");
    ExpectReport(result.err, test_case.err);
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST(FailureReport, ModuleNameIsTheNameTheProgramWasStartedBy) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  const std::string file = Fixture("empty_first_line.txt");
  const std::string expected =
      ReportLine1("EStringListError", "calc_matrix") + kListIndexMessage;

  options.directory = kBuildDir;
  options.arg0 = "./calc_matrix";
  ExpectReport(RunProcess(kProgram, {file}, options).err, expected);

  options.arg0 = "";  // the absolute path
  ExpectReport(RunProcess(kProgram, {file}, options).err, expected);

  options.arg0 = "calc_matrix";  // found on the search path
  options.env.push_back("PATH=" + kBuildDir);
  ExpectReport(RunProcess(kProgram, {file}, options).err, expected);
}

TEST(FailureReport, TooManyUnknownsIsARangeErrorBeforeLinesAreCounted) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  ProcessResult result = RunProcess(kProgram, {Fixture("huge_n.txt")}, options);
  EXPECT_EQ(result.out, "");
  ExpectReport(result.err, ReportLine1("ERangeError") + "範囲チェックエラー.\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.term_signal, 0);
}

TEST(FailureReport, StorageThatCannotBeHadIsOutOfMemory) {
#ifdef CALC_MATRIX_SANITIZED
  GTEST_SKIP() << "an address-space limit leaves no room for shadow memory";
#endif
  TempDir dir;
  std::string file = dir.Write("large.txt", "100000\n");
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.address_space_limit = 1ull << 30;
  ProcessResult result = RunProcess(kProgram, {file}, options);
  EXPECT_EQ(result.out, "");
  ExpectReport(result.err, ReportLine1("EOutOfMemory") + "メモリが足りません.\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(FailureReport, FailedWritesAreInOutErrors) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.stdout_path = "/dev/full";
  ProcessResult full = RunProcess(kProgram, {Fixture("example.txt")}, options);
  ExpectReport(full.err, ReportLine1("EInOutError") + "I/O エラー (28).\n");
  EXPECT_EQ(full.exit_status, 1);

  options.stdout_path = "-";
  ProcessResult closed = RunProcess(kProgram, {Fixture("example.txt")}, options);
  ExpectReport(closed.err, ReportLine1("EInOutError") + "I/O エラー (9).\n");
  EXPECT_EQ(closed.exit_status, 1);
}

TEST(FailureReport, FileThatCannotBeOpenedNamesItsAbsolutePath) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/folder").c_str(), 0755), 0);
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.directory = dir.path();
  ProcessResult result = RunProcess(kProgram, {"folder"}, options);
  EXPECT_EQ(result.out, "");
  const std::string head = "ファイル \"" + dir.path() + "/folder\". ";
  size_t line2 = result.err.find('\n') + 1;
  EXPECT_EQ(result.err.compare(line2, head.size(), head), 0) << result.err;
  EXPECT_NE(result.err.find(" が開きません.\n"), std::string::npos);
  ExpectReport(result.err.substr(0, line2), ReportLine1("EFOpenError"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(FailureReport, UnreadableFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change user";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::string file = dir.Write("secret.txt", "1\n1,1\n");
  chmod(file.c_str(), 0600);
  // A copy of the program that the other user can reach wherever the build
  // tree lies.
  const std::string program = dir.path() + "/calc_matrix";
  std::filesystem::copy_file(kProgram, program);
  chmod(program.c_str(), 0755);
  // The C locale keeps the system's reason in English.
  ProcessOptions options;
  options.env = Locale("C");
  ProcessResult result = RunProcess(
      "/usr/bin/setpriv",
      {"--reuid=65534", "--regid=65534", "--clear-groups", program, file},
      options);
  ASSERT_NE(result.exit_status, 127);
  ExpectReport(result.err,
               Ascii(ReportLine1("EFOpenError") + "ファイル \"" + file +
                     "\". Permission denied が開きません.\n"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(FailureReport, IsCutAt1023Bytes) {
  TempDir dir;
  std::string path = dir.path();
  for (int i = 0; i < 6; ++i) {
    path += "/" + std::string(200, 'a' + i);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  }
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  ProcessResult result = RunProcess(kProgram, {path}, options);
  EXPECT_EQ(result.err.size(), 1023u);
  EXPECT_NE(result.err.back(), '\n');
  EXPECT_EQ(result.exit_status, 1);
}

TEST(FailureReport, UnknownCharacterSetEndsWithTheLastResortLine) {
  ProcessOptions options;
  options.env = Locale("no_codeset");
  ProcessResult result = RunProcess(kProgram, {Fixture("example.txt")}, options);
  EXPECT_EQ(result.out, "");
  ExpectReport(result.err, "Runtime error 234 at XXXXXXXX\n");
  EXPECT_EQ(result.exit_status, 234);
}

TEST(FailureReport, OverflowEndsBySigfpe) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  for (const char* fixture : {"field_overflow.txt", "solve_overflow.txt"}) {
    SCOPED_TRACE(fixture);
    ProcessResult result = RunProcess(kProgram, {Fixture(fixture)}, options);
    EXPECT_EQ(result.out, "");
    ExpectReport(result.err,
                 ReportLine1("EOverflow") + "浮動小数点数のオーバーフロー.\n");
    EXPECT_EQ(result.term_signal, SIGFPE);
  }
}

}  // namespace
