/*
 * Supplies the end-to-end tests with paths set by the build, environments for choosing a locale,
 * and checks of a finished run's output and ending.
 */
#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>

// Initialized at start-up in no fixed order with other files, so their namespace-scope
// initializers must not read these strings.
const std::string kProgram = CALC_MATRIX_BINARY;
const std::string kBuildDir = CALC_MATRIX_BUILD_DIR;
const std::string kFixtures = CALC_MATRIX_FIXTURES;
const std::string kLocales = CALC_MATRIX_TEST_LOCALES;

std::string Fixture(const std::string& name) { return kFixtures + "/" + name; }

std::vector<std::string> Locale(const std::string& name) {
  return {"LOCPATH=" + kLocales, "LC_ALL=" + name};
}

std::vector<std::string> JapaneseWithEnglishReasons() {
  // LC_ALL is left out because it would override LC_MESSAGES.
  return {"LOCPATH=" + kLocales, "LANG=ja_JP.UTF-8", "LC_MESSAGES=C"};
}

void ExpectNormalEnd(const ProcessResult& result, const std::string& out) {
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.term_signal, 0);
}

void ExpectReport(const std::string& actual, std::string expected) {
  size_t at = expected.find("XXXXXXXX");
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(actual.size(), at + 8) << actual;
  std::string digits = actual.substr(at, 8);
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos)
      << actual;
  // Once the digits are checked, copying them in lets everything around the address be compared
  // exactly.
  expected.replace(at, 8, digits);
  EXPECT_EQ(actual, expected);
}

std::string ReportLine1(const std::string& class_name,
                        const std::string& module) {
  return class_name + "がモジュール " + module +
         " の XXXXXXXX で発生しました。\n";
}
