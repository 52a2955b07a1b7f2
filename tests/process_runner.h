// Runs the program as a child process and collects what it wrote and how it
// ended.
#ifndef CALC_MATRIX_TESTS_PROCESS_RUNNER_H_
#define CALC_MATRIX_TESTS_PROCESS_RUNNER_H_

#include <string>
#include <vector>

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_status = -1;  // when it exited
  int term_signal = 0;   // when a signal ended it
};

struct ProcessOptions {
  // Variables added to (or replacing those of) a clean environment holding
  // only PATH.
  std::vector<std::string> env;
  // Standard output goes to this file instead of a pipe when set; "-" closes
  // it.
  std::string stdout_path;
  // Working directory of the child, when set.
  std::string directory;
  // argv[0] when set; the program path otherwise.
  std::string arg0;
  // Limit of the child's address space in bytes, when not 0.
  unsigned long long address_space_limit = 0;
};

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

#endif  // CALC_MATRIX_TESTS_PROCESS_RUNNER_H_
