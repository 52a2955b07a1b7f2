// Runs the program as a child process and collects what it wrote and how it
// ended.
#ifndef CALC_MATRIX_TESTS_E2E_PROCESS_RUNNER_H_
#define CALC_MATRIX_TESTS_E2E_PROCESS_RUNNER_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_status = -1;  // when it exited
  int term_signal = 0;   // when a signal ended it
  // Milliseconds from sending ProcessOptions::signal to the end of the
  // child; -1 when no signal was sent.
  long long ms_from_signal_to_end = -1;
  // Peak resident memory of the child (ru_maxrss), in KiB. It includes the
  // pages the child shared with the caller until exec, so it is at least
  // about the caller's size.
  long max_rss_kib = 0;
  // Processor time of the child, user and system, in milliseconds.
  long long cpu_ms = 0;
};

struct ProcessOptions {
  // Variables added to (or replacing those of) a clean environment holding
  // only PATH.
  std::vector<std::string> env;
  // Standard output goes to this file instead of a pipe when set; "-" closes
  // it.
  std::string stdout_path;
  // Standard output is this file descriptor of the caller's when not -1
  // (then stdout_path is not looked at).
  int stdout_fd = -1;
  // Standard input is this file descriptor of the caller's when not -1;
  // /dev/null otherwise.
  int stdin_fd = -1;
  // Working directory of the child, when set.
  std::string directory;
  // argv[0] when set; the program path otherwise.
  std::string arg0;
  // A program of the build machine, with its arguments, that starts the
  // program under test (as setpriv or valgrind do) when set; the program
  // and its arguments follow these.
  std::vector<std::string> wrapper;
  // Limit of the child's address space in bytes, when not 0.
  unsigned long long address_space_limit = 0;
  // Signals the child starts with ignored (SIG_IGN survives exec).
  std::vector<int> ignored_signals;
  // A signal sent to the child once, `signal_delay_ms` milliseconds after
  // `signal_when` (asked about once a millisecond) first held, or after the
  // start when it is empty.
  int signal = 0;
  int signal_delay_ms = 0;
  std::function<bool(pid_t)> signal_when;
  // The child is killed with SIGKILL after this many milliseconds, when not
  // 0, so that a hanging program cannot outlive its test.
  int time_limit_ms = 0;
};

// Whether process `pid` has a handler installed for `signal`. Under an
// emulator, which catches every signal itself, SIGINT counts as caught once
// the program has its input open or is opening it: it installs its traps
// at start-up, before that.
bool CatchesSignal(pid_t pid, int signal);

// How to start `program`, built for the target, with argv[0] `arg0` (its
// path when empty) and `args`: the file to execute and its argv, which in a
// cross build run it under the emulator.
struct TargetCommand {
  TargetCommand(const std::string& program, const std::string& arg0,
                const std::vector<std::string>& args);

  std::string file;
  std::vector<std::string> argv;
};

// Runs `program`, built for the target, with `args`: under the emulator in
// a cross build, whose own line on a death by signal is left out of `err`.
ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

#endif  // CALC_MATRIX_TESTS_E2E_PROCESS_RUNNER_H_
