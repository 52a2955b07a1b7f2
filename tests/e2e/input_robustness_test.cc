// Equation files that are not plain regular files, storage that must stay
// untouched, and interrupts while the file is opened or read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

const std::string kFailIconv = FAIL_ICONV_LIBRARY;

constexpr int kTimeLimitMs = 30000;

// The example system and its solution.
const std::string kSystem = "2\n1,2,5\n3,4,6\n";
const std::string kSolution = "-4\n4.5\n";

// Waits until `pid` has its traps in force; then the signal counts as the
// program's own error rather than as a default death.
bool TrapsInForce(pid_t pid) { return CatchesSignal(pid, SIGINT); }

// ---------------------------------------------------------------------------
// Files whose length is not known beforehand

// A process whose /proc/PID/cmdline holds `text`: argument 0 is `text`,
// and the NUL behind it ends the content as read by the program.
class ProcessWithCommandLine {
 public:
  explicit ProcessWithCommandLine(const std::string& text) {
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sleep", text.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ProcessWithCommandLine() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The path of its command line, once the new program is in place.
  std::string CommandLinePath(const std::string& expected) const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/cmdline";
    for (int i = 0; i < 2000; ++i) {
      std::ifstream file(path, std::ios::binary);
      std::string text;
      std::getline(file, text, '\0');
      if (text == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return path;
  }

 private:
  pid_t pid_;
};

TEST(UnsizedInput, ProcFileIsReadToItsEnd) {
  // Files under /proc report a length of 0 and hold content all the same.
  const ProcessWithCommandLine holder(kSystem);
  struct stat status;
  const std::string path = holder.CommandLinePath(kSystem);
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  ASSERT_EQ(status.st_size, 0);
  ExpectNormalEnd(RunProcess(kProgram, {path}), kSolution);
}

TEST(UnsizedInput, PipeOnStandardInputIsReadToItsEnd) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(write(ends[1], kSystem.data(), kSystem.size()),
            static_cast<ssize_t>(kSystem.size()));
  close(ends[1]);
  ProcessOptions options;
  options.stdin_fd = ends[0];
  options.time_limit_ms = kTimeLimitMs;
  ExpectNormalEnd(RunProcess(kProgram, {"/dev/stdin"}, options), kSolution);
  close(ends[0]);
}

TEST(UnsizedInput, FifoIsAwaitedAndReadToItsEnd) {
  // The writer comes late and writes in two parts with a pause between, so
  // the program both waits in open and reads past a first short read.
  TempDir dir;
  const std::string fifo = dir.Fifo("fifo");
  ASSERT_FALSE(fifo.empty());
  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int fd = -1;
    // The program is waiting in open by now; without a reader this open
    // fails, and is tried again for a while.
    for (int i = 0; i < 3000 && fd < 0; ++i) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    const size_t half = kSystem.size() / 2;
    ssize_t ignored = write(fd, kSystem.data(), half);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ignored = write(fd, kSystem.data() + half, kSystem.size() - half);
    (void)ignored;
    close(fd);
  });
  ProcessOptions options;
  options.time_limit_ms = kTimeLimitMs;
  ProcessResult result = RunProcess(kProgram, {fifo}, options);
  writer.join();
  ExpectNormalEnd(result, kSolution);
}

TEST(UnsizedInput, DirectoriesAndDevicesAreRefusedAtOnce) {
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/tmp", std::strerror(EISDIR)},
      {"/dev/null", std::strerror(ENOTSUP)},
      // Opening it would wait for a terminal; it must not be opened at all.
      {"/dev/tty", std::strerror(ENOTSUP)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ProcessOptions options;
    options.env = JapaneseWithEnglishReasons();
    options.time_limit_ms = kTimeLimitMs;
    ProcessResult result = RunProcess(kProgram, {c.path}, options);
    EXPECT_EQ(result.out, "");
    ExpectReport(result.err, ReportLine1("EFOpenError") + "ファイル \"" +
                                 c.path + "\". " + c.reason +
                                 " が開きません.\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

// ---------------------------------------------------------------------------
// Interrupts while the file is opened or read

struct InterruptCase {
  const char* name;
  int signal;
  std::string report;
};

std::vector<InterruptCase> InterruptCases() {
  return {
      {"SIGINT", SIGINT, ReportLine1("EControlC") + "CTRL-C.\n"},
      {"SIGQUIT", SIGQUIT,
       ReportLine1("EQuit") + "何かキーを押すと終了します.\n"},
  };
}

// Runs the program on `path` and sends it each signal of InterruptCases in
// turn, `delay_ms` after its traps are in force. The run must end by the
// signal, after its report, within half a second.
void ExpectPromptInterrupts(const std::string& path, int delay_ms) {
  for (const InterruptCase& c : InterruptCases()) {
    SCOPED_TRACE(c.name);
    ProcessOptions options;
    options.env = Locale("ja_JP.UTF-8");
    options.signal = c.signal;
    options.signal_when = TrapsInForce;
    options.signal_delay_ms = delay_ms;
    options.time_limit_ms = kTimeLimitMs;
    const ProcessResult result = RunProcess(kProgram, {path}, options);
    EXPECT_EQ(result.out, "");
    ExpectReport(result.err, c.report);
    EXPECT_EQ(result.term_signal, c.signal);
    EXPECT_GE(result.ms_from_signal_to_end, 0);
    EXPECT_LT(result.ms_from_signal_to_end, 500);
  }
}

TEST(InterruptedInput, SignalWhileWaitingForAFifoWriterEndsTheRun) {
  TempDir dir;
  const std::string fifo = dir.Fifo("fifo");
  ASSERT_FALSE(fifo.empty());
  ExpectPromptInterrupts(fifo, 200);
}

TEST(InterruptedInput, SignalWhileReadingALargeFileEndsTheRun) {
  // 1.9 GB of zeros that take no disk: reading it whole takes seconds.
  TempDir dir;
  const std::string file = dir.path() + "/large.txt";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{1900} << 20), 0);
  close(fd);
  ExpectPromptInterrupts(file, 100);
}

TEST(InterruptedInput, LongFirstLineIsSplitNoFurtherThanItsFirstField) {
  // A first line of 100 MB in 50 million fields, of which only n is read:
  // the run takes little memory, and an interrupt ends it at once, not
  // after the whole line has been split.
  TempDir dir;
  std::string content = "1";
  content.reserve(100 << 20);
  for (int i = 0; i < 50000000; ++i) content += ",1";
  content += "\n3,6\n";
  const std::string file = dir.Write("long_line.txt", content);
  content = std::string();

  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.time_limit_ms = kTimeLimitMs;
  const ProcessResult whole = RunProcess(kProgram, {file}, options);
  ExpectNormalEnd(whole, "2\n");
  EXPECT_LT(whole.max_rss_kib, 250 << 10);

  options.signal = SIGINT;
  options.signal_when = TrapsInForce;
  options.signal_delay_ms = 30;
  const ProcessResult interrupted = RunProcess(kProgram, {file}, options);
  if (interrupted.term_signal == SIGINT) {
    ExpectReport(interrupted.err, ReportLine1("EControlC") + "CTRL-C.\n");
    EXPECT_LT(interrupted.ms_from_signal_to_end, 500);
  } else {
    ExpectNormalEnd(interrupted, "2\n");
  }
}

// ---------------------------------------------------------------------------
// Fields too long for any count of 32 bits

// Whether the machine has `bytes` of memory to spare.
bool MemoryAvailable(unsigned long long bytes) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  unsigned long long kib = 0;
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") return kib * 1024 >= bytes;
    meminfo.ignore(256, '\n');
  }
  return false;
}

TEST(HugeField, NumberOfMoreThanTwoToThe31DigitsIsBeyondTheRange) {
  // "1" and 2^31 zeros is 10^2147483648: no number. Counted in 32 bits,
  // its digits wrap and it read as 0. Sent through a pipe, so that no file
  // of 2 GiB is written; the program holds it whole in memory. A 32-bit
  // program has no room for 2 GiB in its address space and may end in
  // EOutOfMemory instead; then it stops reading, and the writer sees the
  // pipe closed (EPIPE: SIGPIPE stays blocked in its thread).
#ifdef CALC_MATRIX_SANITIZED
  GTEST_SKIP() << "a field of 2 GiB under the sanitizers' shadow memory";
#endif
  if (!MemoryAvailable(6ULL << 30))
    GTEST_SKIP() << "needs 6 GiB of free memory";
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  std::thread writer([write_end = ends[1]] {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const std::string head = "1\n1,1";
    std::string zeros(1 << 20, '0');
    bool open = write(write_end, head.data(), head.size()) ==
                static_cast<ssize_t>(head.size());
    for (long chunk = 0; open && chunk < 2048; ++chunk) {
      for (size_t done = 0; open && done < zeros.size();) {
        const ssize_t put =
            write(write_end, zeros.data() + done, zeros.size() - done);
        open = put > 0;
        done += put > 0 ? static_cast<size_t>(put) : 0;
      }
    }
    if (open) open = write(write_end, "\n", 1) == 1;
    close(write_end);
  });
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.stdin_fd = ends[0];
  options.time_limit_ms = 120000;
  const ProcessResult result = RunProcess(kProgram, {"/dev/stdin"}, options);
  close(ends[0]);
  writer.join();
  if (sizeof(void*) < 8 && result.exit_status == 1) {
    EXPECT_EQ(result.out, "");
    ExpectReport(result.err,
                 ReportLine1("EOutOfMemory") + "メモリが足りません.\n");
    return;
  }
  ExpectNormalEnd(result, EucJp("0行1列目の成分は数値ではありません\n"));
}

// ---------------------------------------------------------------------------
// A large n in a tiny file

TEST(UntouchedStorage, LargeUnknownCountInATinyFileCostsNoMemory) {
  // The system is created before the lines are counted, so its storage is
  // obtained; none of it may be touched. For 100000 unknowns (80 GB of
  // elements) the system may refuse the storage at once instead, depending
  // on its overcommit policy.
  TempDir dir;
  const std::string too_few_lines = EucJp("行の数が足りません") + "\n";
  const std::string out_of_memory =
      ReportLine1("EOutOfMemory") + "メモリが足りません.\n";
  for (const char* n : {"16000", "100000"}) {
    SCOPED_TRACE(n);
    ProcessOptions options;
    options.env = Locale("ja_JP.UTF-8");
    options.time_limit_ms = kTimeLimitMs;
    const auto start = std::chrono::steady_clock::now();
    ProcessResult result =
        RunProcess(kProgram, {dir.Write(std::string(n) + ".txt", n)}, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (result.exit_status == 0) {
      ExpectNormalEnd(result, too_few_lines);
    } else {
      EXPECT_EQ(result.out, "");
      ExpectReport(result.err, out_of_memory);
      EXPECT_EQ(result.exit_status, 1);
    }
    // Touching the storage took seconds and gigabytes.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    EXPECT_LT(result.max_rss_kib, 64 << 10);
  }
}

// ---------------------------------------------------------------------------
// Lines a run never reads

TEST(UntouchedStorage, LinesNeverReadCostNoMemory) {
  // 100 MB of empty lines, or of lines that hold only CR, behind the system
  // or in place of it. A line a run never reads may cost a few bytes at
  // most, so the run peaks below twice the file's size and 8 MiB (for the
  // program itself); keeping a view of each took 2.2 GB.
  constexpr size_t kBytes = 100 << 20;
  struct Case {
    const char* what;
    std::string head;
    char line_end;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"empty lines behind a system", kSystem, '\n', kSolution, ""},
      {"CR alone behind a system", kSystem, '\r', kSolution, ""},
      {"empty lines alone", "", '\n', "",
       ReportLine1("EStringListError") +
           "リストのインデックスが範囲を超えています (0).\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.path() + "/lines.txt";
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << c.head;
      const std::string chunk(1 << 20, c.line_end);
      for (size_t written = c.head.size(); written < kBytes;
           written += chunk.size())
        out << chunk;
    }
    ProcessOptions options;
    options.env = Locale("ja_JP.UTF-8");
    options.time_limit_ms = kTimeLimitMs;
    const ProcessResult result = RunProcess(kProgram, {file}, options);
    EXPECT_EQ(result.out, c.out);
    if (c.err.empty()) {
      ExpectNormalEnd(result, c.out);
    } else {
      ExpectReport(result.err, c.err);
      EXPECT_EQ(result.exit_status, 1);
    }
    EXPECT_LT(result.max_rss_kib, (2 * kBytes + (8 << 20)) >> 10);
  }
}

TEST(UntouchedStorage, QuotedFieldWithAPairCostsNoMoreThanItsLength) {
  // A quoted field of 64 MiB whose pair of double quotes comes last: made of
  // new bytes, its content is had once at its final size, and the run peaks
  // below twice the file's size and 8 MiB. Grown as it was read, it took
  // three times the file, and an address space of less failed the run.
  constexpr size_t kBytes = 64 << 20;
  TempDir dir;
  const std::string file = dir.path() + "/quoted.txt";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "1\n1,\"2";
    const std::string chunk(1 << 20, '0');
    for (size_t written = 0; written < kBytes; written += chunk.size())
      out << chunk;
    out << "\"\"\"\n";
  }
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.time_limit_ms = kTimeLimitMs;
  // The sanitizers' shadow memory, and an emulator, take an address space
  // and a size of their own.
#if !defined(CALC_MATRIX_SANITIZED)
  if (!kUnderEmulator) options.address_space_limit = 2 * kBytes + (24 << 20);
#endif
  const ProcessResult result = RunProcess(kProgram, {file}, options);
  // The field is no number: its message, and a normal end.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
#if !defined(CALC_MATRIX_SANITIZED)
  // An emulator's own code and translations take some 14 MiB besides.
  const size_t emulator = kUnderEmulator ? 24 << 20 : 0;
  EXPECT_LT(result.max_rss_kib, (2 * kBytes + (8 << 20) + emulator) >> 10);
#endif
}

}  // namespace
