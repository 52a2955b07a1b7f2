// Signals during a run: a trapped signal ends in the report of its error and
// then by the same signal; every other signal has its default effect.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

const std::string kFaultHelper = FAULT_HELPER_BINARY;
const std::string kRefuseSigaction = REFUSE_SIGACTION_LIBRARY;

// No test waits longer for a program than this.
constexpr int kTimeLimitMs = 30000;

// n equations, diagonally dominant, so the solve runs to its end unless
// stopped: for n = 1500 it takes seconds.
std::string LargeSystem(int n) {
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      text += i == j ? "4000," : (i + j) % 3 == 0 ? "1," : "-1,";
    text += std::to_string(i % 7) + "\n";
  }
  return text;
}

// The two lines of `err`, the first compared with ReportLine1 of
// `class_name`, the second returned.
std::string SecondLineAfter(const std::string& err,
                            const std::string& class_name,
                            const std::string& module = "calc_matrix") {
  const size_t line2 = err.find('\n') + 1;
  ExpectReport(err.substr(0, line2), ReportLine1(class_name, module));
  return err.substr(line2);
}

// Runs the solver on a large system and sends it a signal 300 ms after its
// traps are in force, while it is solving. A trapped signal must end the
// solve at once, not after it: the run ends well within a second of the
// signal, while the whole solve takes seconds.
constexpr long long kPromptEndMs = 1000;

class SignalDuringSolve : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    file_ = dir_->Write("large.txt", LargeSystem(1500));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static ProcessResult SolveAndSend(int signal, std::vector<int> ignored = {}) {
    ProcessOptions options;
    options.env = Locale("ja_JP.UTF-8");
    options.ignored_signals = std::move(ignored);
    options.signal = signal;
    options.signal_delay_ms = 300;
    options.signal_when = [](pid_t pid) { return CatchesSignal(pid, SIGINT); };
    options.time_limit_ms = kTimeLimitMs;
    return RunProcess(kProgram, {file_}, options);
  }

  static std::unique_ptr<TempDir> dir_;
  static std::string file_;
};

std::unique_ptr<TempDir> SignalDuringSolve::dir_;
std::string SignalDuringSolve::file_;

struct TrappedCase {
  const char* name;
  int signal;
  std::vector<int> ignored_at_start;
  std::string report;  // with "XXXXXXXX" for the raise address
  int term_signal;
  int exit_status;
};

TEST_F(SignalDuringSolve, TrappedSignalsAreReportedThenEndTheProcess) {
  const std::string control_c = ReportLine1("EControlC") + "CTRL-C.\n";
  const TrappedCase cases[] = {
      {"SIGINT", SIGINT, {}, control_c, SIGINT, -1},
      {"SIGQUIT",
       SIGQUIT,
       {},
       ReportLine1("EQuit") + "何かキーを押すと終了します.\n",
       SIGQUIT,
       -1},
      // The restored SIG_IGN swallows the signal sent after the report.
      {"SIGINT ignored at start", SIGINT, {SIGINT}, control_c, 0, 1},
      // Sent by a process, SIGFPE names no trap: an invalid operation.
      {"SIGFPE by kill",
       SIGFPE,
       {},
       ReportLine1("EInvalidOp") + "不正な浮動小数点数演算命令.\n",
       SIGFPE,
       -1},
  };
  for (const TrappedCase& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    ProcessResult result =
        SolveAndSend(test_case.signal, test_case.ignored_at_start);
    EXPECT_EQ(result.out, "");
    ExpectReport(result.err, test_case.report);
    EXPECT_EQ(result.term_signal, test_case.term_signal);
    EXPECT_EQ(result.exit_status, test_case.exit_status);
    EXPECT_GE(result.ms_from_signal_to_end, 0);
    EXPECT_LT(result.ms_from_signal_to_end, kPromptEndMs);
  }
}

TEST_F(SignalDuringSolve, SigsegvByKillIsAnAccessViolationAtNoAddress) {
  ProcessResult result = SolveAndSend(SIGSEGV);
  EXPECT_EQ(result.out, "");
  // The interrupted instruction may lie in the C library, above 4 GiB; the
  // signal touched no data address.
  EXPECT_TRUE(std::regex_match(
      SecondLineAfter(result.err, "EAccessViolation"),
      std::regex("アドレス [0-9A-F]{8,16} に対するアクセス違反が発生しました。"
                 ", アドレス 00000000 にアクセスしています。\\.\n")))
      << result.err;
  EXPECT_EQ(result.term_signal, SIGSEGV);
}

TEST_F(SignalDuringSolve, UntrappedSignalsHaveTheirDefaultEffect) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ProcessResult result = SolveAndSend(signal);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.term_signal, signal);
  }
}

// The trap does not restart an interrupted call: a write blocked on a full
// pipe ends with the interrupt's error instead of waiting on.
TEST(SignalTraps, InterruptEndsAWriteBlockedOnAFullPipe) {
  TempDir dir;
  // 300 result lines of 18 bytes each: more than a one-page pipe holds.
  std::string system = "300\n";
  for (int i = 0; i < 300; ++i) {
    for (int j = 0; j < 300; ++j) system += i == j ? "3 " : "0 ";
    system += "1\n";
  }
  const std::string file = dir.Write("diagonal.txt", system);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);

  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.stdout_fd = fds[1];
  options.signal = SIGINT;
  options.signal_delay_ms = 100;  // by then it waits in the write
  options.signal_when = [&fds](pid_t) {
    int queued = 0;
    return ioctl(fds[0], FIONREAD, &queued) == 0 && queued > 4096 - 18;
  };
  options.time_limit_ms = kTimeLimitMs;
  ProcessResult result = RunProcess(kProgram, {file}, options);
  close(fds[0]);
  close(fds[1]);
  ExpectReport(result.err, ReportLine1("EControlC") + "CTRL-C.\n");
  EXPECT_EQ(result.term_signal, SIGINT);
}

TEST(SignalTraps, PipeClosedByItsReaderEndsBySigpipeWithoutReport) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  close(fds[0]);
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.stdout_fd = fds[1];
  options.time_limit_ms = kTimeLimitMs;
  ProcessResult result =
      RunProcess(kProgram, {Fixture("example.txt")}, options);
  close(fds[1]);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.term_signal, SIGPIPE);
}

// A trap the system will not install is an error of start-up: reported,
// exit status 1, and the run never starts.
TEST(SignalTraps, RefusedTrapIsReportedBeforeTheRun) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.env.push_back("LD_PRELOAD=" + kRefuseSigaction);
  options.time_limit_ms = kTimeLimitMs;
  ProcessResult result =
      RunProcess(kProgram, {Fixture("example.txt")}, options);
  EXPECT_EQ(result.out, "");
  ExpectReport(result.err, ReportLine1("Exception") +
                               "sigaction 呼び出しに失敗しました。.\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.term_signal, 0);
}

// ---------------------------------------------------------------------------
// Faults of instructions, made by the test helper: the error is raised at
// the faulting instruction, so the destructors of the faulting frame and of
// its caller run ("inner", then "outer") before the report.

struct HelperRun {
  uintptr_t function = 0;  // holds the faulting instruction, as printed
  std::string markers;     // what the helper printed after that
  ProcessResult result;
};

HelperRun RunFaultHelper(const std::string& fault) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.time_limit_ms = kTimeLimitMs;
  HelperRun run;
  run.result = RunProcess(kFaultHelper, {fault}, options);
  const size_t line_end = run.result.out.find('\n');
  if (line_end != std::string::npos) {
    run.function = std::strtoull(run.result.out.c_str(), nullptr, 16);
    run.markers = run.result.out.substr(line_end + 1);
  }
  return run;
}

struct FaultCase {
  const char* fault;
  const char* class_name;
  std::string message;
  int signal;
};

TEST(SignalTraps, MachineFaultsAreRaisedAtTheFaultingInstruction) {
  const FaultCase cases[] = {
    {"undefined-instruction", "EPrivilege", "特権命令違反.\n", SIGILL},
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
    {"divide-by-zero", "EDivByZero", "ゼロによる除算.\n", SIGFPE},
#endif
#if defined(__x86_64__) || defined(__i386__)
    // Kinds from the floating-point flags: x87 and SSE.
    {"x87-zero-divide", "EZeroDivide", "0 による浮動小数点数除算.\n", SIGFPE},
    {"sse-overflow", "EOverflow", "浮動小数点数のオーバーフロー.\n", SIGFPE},
#endif
  };
  for (const FaultCase& test_case : cases) {
    SCOPED_TRACE(test_case.fault);
    HelperRun run = RunFaultHelper(test_case.fault);
    EXPECT_EQ(run.markers, "inner\nouter\n");
    ExpectReport(
        run.result.err,
        ReportLine1(test_case.class_name, "fault_helper") + test_case.message);
    EXPECT_EQ(run.result.term_signal, test_case.signal);
  }
}

// An access violation names the faulting instruction, which lies in the
// function the helper printed, and the data address it touched.
TEST(SignalTraps, AccessViolationsNameTheFaultingInstructionAndAddress) {
  struct Case {
    const char* fault;
    const char* data_address;  // a regular expression
    int signal;
  };
  const Case cases[] = {
    {"null-write", "00000000", SIGSEGV},
#if defined(__aarch64__)
    // One byte past an aligned static array, so below 4 GiB and odd.
    {"misaligned-exclusive-load", "[0-9A-F]{7}[13579BDF]", SIGBUS},
#endif
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.fault);
    HelperRun run = RunFaultHelper(test_case.fault);
    EXPECT_EQ(run.markers, "inner\nouter\n");
    std::smatch match;
    const std::string line2 =
        SecondLineAfter(run.result.err, "EAccessViolation", "fault_helper");
    ASSERT_TRUE(std::regex_match(
        line2, match,
        std::regex("アドレス ([0-9A-F]{8}) に対するアクセス違反が発生しました。"
                   ", アドレス " +
                   std::string(test_case.data_address) +
                   " にアクセスしています。\\.\n")))
        << line2;
    const uintptr_t instruction = std::stoull(match[1].str(), nullptr, 16);
    EXPECT_GE(instruction, run.function);
    EXPECT_LT(instruction, run.function + 64);
    EXPECT_EQ(run.result.term_signal, test_case.signal);
  }
}

}  // namespace
