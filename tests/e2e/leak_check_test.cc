// Every run that ends by returning or with exit status 1 releases what it
// created: each message of the run and each escaping error, under valgrind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

// Each row of the table becomes one test, which runs the program under valgrind through RunProcess
// and compares a single number, the exit status. Valgrind passes on the program's own status
// unless it found an error, and then exits with kLeakFound, so that one comparison covers both the
// expected ending and the leaks.
const char kValgrind[] = "/usr/bin/valgrind";
// Must differ from the statuses the rows expect (0 and 1), or a leak would pass as a normal
// ending.
constexpr int kLeakFound = 99;

struct LeakCase {
  const char* name;
  std::vector<std::string> args;  // the program's arguments
  int exit_status;
  std::string stdout_path = "";  // "" captures standard output
};

// gtest finds this by argument-dependent lookup and prints the row's name instead of the object's
// bytes.
void PrintTo(const LeakCase& test_case, std::ostream* os) {
  *os << test_case.name;
}

class LeakCheck : public testing::TestWithParam<LeakCase> {};

TEST_P(LeakCheck, RunReleasesEverything) {
#ifdef CALC_MATRIX_SANITIZED
  GTEST_SKIP() << "valgrind cannot run a sanitized program";
#endif
  if (kUnderEmulator)
    GTEST_SKIP() << "valgrind cannot check a program of another processor";
  if (access(kValgrind, X_OK) != 0)
    GTEST_SKIP() << "valgrind is not installed (Debian package valgrind)";
  const LeakCase& test_case = GetParam();
  ProcessOptions options;
  options.wrapper = {kValgrind, "-q", "--leak-check=full",
                     "--errors-for-leak-kinds=definite,indirect",
                     "--error-exitcode=" + std::to_string(kLeakFound)};
  options.env = Locale("ja_JP.UTF-8");
  options.stdout_path = test_case.stdout_path;
  ProcessResult result = RunProcess(kProgram, test_case.args, options);
  // valgrind stops before the program where it cannot find the dynamic
  // loader's symbols: for an i386 program on x86-64 they come with
  // libc6-dbg:i386.
  if (result.err.find("cannot be set up") != std::string::npos &&
      result.err.find("valgrind:  Fatal error at startup") != std::string::npos)
    GTEST_SKIP() << "valgrind cannot start the program without the C "
                    "library's debugging symbols (Debian package libc6-dbg "
                    "of the program's architecture)";
  EXPECT_EQ(result.exit_status, test_case.exit_status) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LeakCheck,
    testing::Values(
        LeakCase{"results", {Fixture("three_unknowns.txt")}, 0},
        LeakCase{"empty_file", {Fixture("empty.txt")}, 0},
        LeakCase{"missing_path", {"no such file"}, 0},
        LeakCase{"too_few_lines", {Fixture("too_few_lines.txt")}, 0},
        LeakCase{"too_few_columns", {Fixture("too_few_columns.txt")}, 0},
        LeakCase{"not_a_number", {Fixture("not_a_number.txt")}, 0},
        LeakCase{"unsolvable", {Fixture("singular.txt")}, 0},
        LeakCase{"list_index_error", {Fixture("empty_first_line.txt")}, 1},
        LeakCase{"range_error", {Fixture("huge_n.txt")}, 1},
        LeakCase{"file_open_error", {"/"}, 1},
        LeakCase{"write_error", {Fixture("example.txt")}, 1, "/dev/full"}),
    [](const testing::TestParamInfo<LeakCase>& info) {
      // Becomes part of the test's name, so names must be unique and hold only letters, digits and
      // underscores.
      return std::string(info.param.name);
    });

}  // namespace
