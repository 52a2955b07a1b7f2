// Errors that escape the run: the two-line report on standard error and
// exit status 1, or the error's signal; the report on a standard error that
// is not ready, and the last-resort line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

const std::string kFailIconv = FAIL_ICONV_LIBRARY;
const std::string kSignalBeforeWait = SIGNAL_BEFORE_WAIT_LIBRARY;

constexpr int kTimeLimitMs = 30000;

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
  ExpectReport(result.err,
               ReportLine1("ERangeError") + "範囲チェックエラー.\n");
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
  ExpectReport(result.err,
               ReportLine1("EOutOfMemory") + "メモリが足りません.\n");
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
  ProcessResult closed =
      RunProcess(kProgram, {Fixture("example.txt")}, options);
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
  options.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                     "--clear-groups"};
  ProcessResult result = RunProcess(program, {file}, options);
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
  ProcessResult result =
      RunProcess(kProgram, {Fixture("example.txt")}, options);
  EXPECT_EQ(result.out, "");
  ExpectReport(result.err, "Runtime error 234 at XXXXXXXX\n");
  EXPECT_EQ(result.exit_status, 234);
}

// The raise address a report's first line names, or "" when it names none.
std::string RaiseAddress(const std::string& report) {
  std::smatch match;
  if (!std::regex_search(report, match, std::regex(" の ([0-9A-F]{8}) で")))
    return "";
  return match[1];
}

TEST(FailureReport, OverflowEndsBySigfpeRaisedWhereEveryErrorFromASignalIs) {
  // Every error that comes from a signal has one raise address, and an
  // overflow counts as one from SIGFPE wherever the program finds it: in
  // a field, in the elimination, or in the solution's quotients.
  TempDir dir;
  ProcessOptions interrupt;
  interrupt.env = Locale("ja_JP.UTF-8");
  interrupt.signal = SIGINT;
  interrupt.signal_when = [](pid_t pid) { return CatchesSignal(pid, SIGINT); };
  interrupt.signal_delay_ms = 20;
  interrupt.time_limit_ms = kTimeLimitMs;
  const ProcessResult interrupted =
      RunProcess(kProgram, {dir.Fifo("no_writer")}, interrupt);
  ASSERT_EQ(interrupted.term_signal, SIGINT);
  const std::string address = RaiseAddress(interrupted.err);
  ASSERT_FALSE(address.empty()) << interrupted.err;

  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  for (const char* fixture : {"field_overflow.txt", "elimination_overflow.txt",
                              "solve_overflow.txt"}) {
    SCOPED_TRACE(fixture);
    ProcessResult result = RunProcess(kProgram, {Fixture(fixture)}, options);
    EXPECT_EQ(result.out, "");
    ExpectReport(result.err,
                 ReportLine1("EOverflow") + "浮動小数点数のオーバーフロー.\n");
    EXPECT_EQ(RaiseAddress(result.err), address);
    EXPECT_EQ(result.term_signal, SIGFPE);
  }
}

// Whether `pid` is waiting to write: in a write call, or in poll for room.
bool WaitingToWrite(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  int number = -1;
  if (!(file >> number)) return false;
    // The calls of the machine's own processor, x86-64's under an emulator:
    // write, and poll or ppoll.
#if defined(__aarch64__) && !defined(CALC_MATRIX_EMULATOR)
  return number == 64 || number == 73;
#elif defined(__i386__)
  return number == 4 || number == 168 || number == 309;
#else
  return number == 1 || number == 7 || number == 271;
#endif
}

// How the test leaves the write end of standard error's pipe.
enum class PipeMode { kBlocking, kNonBlocking };

const char* Name(PipeMode mode) {
  return mode == PipeMode::kBlocking ? "blocking" : "non-blocking";
}

// What a run with a stalled standard error is given besides: by default
// a directory, so that it reports EFOpenError.
struct StalledRunSetup {
  std::vector<std::string> args = {"/tmp"};
  // Added to the environment.
  std::vector<std::string> env;
  // Standard output a pipe whose reader is gone, with SIGPIPE ignored: the
  // first line printed fails with EPIPE.
  bool stdout_without_reader = false;
};

// The program run with its standard error a pipe filled to the brim: the
// report's write waits until the pipe is drained. A pipe left non-blocking
// (as a parent sharing it may leave it) makes the write fail with EAGAIN
// instead, and the report must wait for room all the same.
class ReportOnAStalledPipe {
 public:
  explicit ReportOnAStalledPipe(PipeMode mode,
                                const StalledRunSetup& setup = {}) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (;;) {
      char chunk[4096];
      std::memset(chunk, 'f', sizeof chunk);
      const ssize_t put = write(ends[1], chunk, sizeof chunk);
      if (put <= 0) break;
      filler_.append(chunk, static_cast<size_t>(put));
    }
    // The program must wait for room, not fail at once.
    if (mode == PipeMode::kBlocking) fcntl(ends[1], F_SETFL, 0);
    fcntl(ends[0], F_SETFL, 0);
    read_end_ = ends[0];
    pid_ = fork();
    if (pid_ == 0) {
      dup2(ends[1], STDERR_FILENO);
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      int out[2];
      if (setup.stdout_without_reader && pipe(out) == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        signal(SIGPIPE, SIG_IGN);
      }
      // The test's own environment, with the locale of the other tests.
      unsetenv("LC_ALL");
      std::vector<std::string> env = JapaneseWithEnglishReasons();
      env.insert(env.end(), setup.env.begin(), setup.env.end());
      for (const std::string& entry : env) {
        const size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
      }
      TargetCommand command(kProgram, "", setup.args);
      std::vector<char*> argv;
      for (std::string& word : command.argv) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(command.file.c_str(), argv.data());
      _exit(127);
    }
    close(ends[1]);
  }
  ~ReportOnAStalledPipe() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_end_ >= 0) close(read_end_);
  }

  // Waits until the report's write waits; false if it never does.
  bool WaitUntilBlocked() const {
    for (int i = 0; i < 5000; ++i) {
      if (WaitingToWrite(pid_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void Interrupt() const { kill(pid_, SIGINT); }

  // Whether the program ended within `ms` milliseconds, without the pipe
  // being drained; its wait status in `status`.
  bool EndsWithin(int ms, int& status) {
    for (int i = 0; i < ms; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) return ended_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Everything in the pipe until the program closes it, then its end.
  std::string Drain(int& status) {
    std::string drained;
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(read_end_, buffer, sizeof buffer);
      if (got <= 0) break;
      drained.append(buffer, static_cast<size_t>(got));
    }
    if (!ended_) waitpid(pid_, &status, 0);
    ended_ = true;
    return drained;
  }

  const std::string& filler() const { return filler_; }

 private:
  std::string filler_;
  int read_end_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

std::string OpenErrorReport() {
  return ReportLine1("EFOpenError") + "ファイル \"/tmp\". " +
         std::strerror(EISDIR) + " が開きません.\n";
}

// Interrupts `run`, whose report waits: the interrupt must end it at once
// with status 1, the pipe still full, and what was written stays: the
// filler, then the beginning of `report` as far as the pipe took it.
void ExpectInterruptEndsIt(ReportOnAStalledPipe& run,
                           const std::string& report) {
  run.Interrupt();
  int status = 0;
  ASSERT_TRUE(run.EndsWithin(100, status))
      << "the second interrupt did not end it";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string drained = run.Drain(status);
  ASSERT_EQ(drained.substr(0, run.filler().size()), run.filler());
  EXPECT_LT(drained.size() - run.filler().size(), report.size());
}

constexpr PipeMode kPipeModes[] = {PipeMode::kBlocking, PipeMode::kNonBlocking};

TEST(FailureReport, IsWrittenWholeWhenAnInterruptCutsItsWriteShort) {
  // An interrupt cuts the waiting write short. Once the pipe is drained the
  // whole report must follow the filler, and the run end with status 1:
  // the report is written whole against one interruption.
  for (const PipeMode mode : kPipeModes) {
    SCOPED_TRACE(Name(mode));
    ReportOnAStalledPipe run(mode);
    ASSERT_FALSE(run.filler().empty());
    EXPECT_TRUE(run.WaitUntilBlocked()) << "the report's write never waited";
    run.Interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    int status = 0;
    const std::string drained = run.Drain(status);
    ASSERT_EQ(drained.substr(0, run.filler().size()), run.filler());
    ExpectReport(drained.substr(run.filler().size()), OpenErrorReport());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
}

TEST(FailureReport, SecondInterruptEndsAReportThatWaitsOnAStalledPipe) {
  // A user who interrupts again gets the process ended at once, with
  // status 1, while the pipe is still full; what was written stays.
  for (const PipeMode mode : kPipeModes) {
    SCOPED_TRACE(Name(mode));
    ReportOnAStalledPipe run(mode);
    ASSERT_FALSE(run.filler().empty());
    ASSERT_TRUE(run.WaitUntilBlocked()) << "the report's write never waited";
    run.Interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    EXPECT_FALSE(run.EndsWithin(50, status)) << "one interrupt ended it";
    ExpectInterruptEndsIt(run, OpenErrorReport());
  }
}

TEST(FailureReport, SecondInterruptEndsAReportWhenTheFirstLandedOnItsWay) {
  // The first interrupt lands just before the write that fails (EPIPE) and
  // is dropped on the error's way to the report; the report then waits on
  // the stalled pipe, and the user's second interrupt must end the run.
  StalledRunSetup setup;
  setup.args = {Fixture("example.txt")};
  setup.env = {"LD_PRELOAD=" + kSignalBeforeWait, "SIGNAL_BEFORE=pwritev2"};
  setup.stdout_without_reader = true;
  ReportOnAStalledPipe run(PipeMode::kBlocking, setup);
  ASSERT_FALSE(run.filler().empty());
  ASSERT_TRUE(run.WaitUntilBlocked()) << "the report's write never waited";
  ExpectInterruptEndsIt(run, ReportLine1("EInOutError") + "Broken pipe.\n");
}

TEST(FailureReport, LastResortLineNamesTheErrorBeingReported) {
  // In the C locale the reports are converted for "en_US" (ISO-8859-1),
  // which the preloaded library refuses: the kind messages, converted at
  // start-up, are there, but the report cannot be made. The last-resort
  // line must carry the raise address of the error it stands for, as the
  // report would have.
  ProcessOptions options;
  options.env = Locale("C");
  options.time_limit_ms = kTimeLimitMs;
  const ProcessResult reported =
      RunProcess(kProgram, {Fixture("huge_n.txt")}, options);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(reported.err, match,
                                std::regex("^ERangeError.* ([0-9A-F]{8}) ")))
      << reported.err;
  const std::string address = match[1];

  options.env.push_back("LD_PRELOAD=" + kFailIconv);
  options.env.push_back("FAIL_ICONV_TO=ISO-8859-1");
  const ProcessResult result =
      RunProcess(kProgram, {Fixture("huge_n.txt")}, options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Runtime error 217 at " + address + "\n");
  EXPECT_EQ(result.exit_status, 217);
}

}  // namespace
