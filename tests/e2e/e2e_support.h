// What the end-to-end tests share: where the program and its fixtures are,
// and the comparison of outputs and failure reports.
#ifndef CALC_MATRIX_TESTS_E2E_E2E_SUPPORT_H_
#define CALC_MATRIX_TESTS_E2E_E2E_SUPPORT_H_

#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"

extern const std::string kProgram;
extern const std::string kBuildDir;
extern const std::string kFixtures;
extern const std::string kLocales;

std::string Fixture(const std::string& name);

// Environment entries selecting one of the test locales.
std::vector<std::string> Locale(const std::string& name);

// Japanese reports with the system's reasons in English, as std::strerror
// gives them in the C locale.
std::vector<std::string> JapaneseWithEnglishReasons();

// Output `out`, nothing on standard error, exit status 0.
void ExpectNormalEnd(const ProcessResult& result, const std::string& out);

// Compares a failure report with `expected`, in which "XXXXXXXX" stands for
// the raise address: any 8 upper-case hexadecimal digits.
void ExpectReport(const std::string& actual, std::string expected);

// The first line of a report (UTF-8), with "XXXXXXXX" for the address.
std::string ReportLine1(const std::string& class_name,
                        const std::string& module = "calc_matrix");

#endif  // CALC_MATRIX_TESTS_E2E_E2E_SUPPORT_H_
