// Interrupts that land just before, or during, a call that waits on another
// process: opening a FIFO that has no writer, reading an empty pipe,
// writing to a full one. Each must end the run at once with its report;
// a hang shows as the time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

const std::string kSignalBeforeWait = SIGNAL_BEFORE_WAIT_LIBRARY;

constexpr int kTimeLimitMs = 5000;

const std::string kSystem = "2\n1,2,5\n3,4,6\n";

// A run that gets SIGINT just before the first of `calls` on a pipe or
// FIFO (see signal_before_wait.cc).
ProcessOptions SignalBefore(const std::string& calls) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.env.push_back("LD_PRELOAD=" + kSignalBeforeWait);
  options.env.push_back("SIGNAL_BEFORE=" + calls);
  options.time_limit_ms = kTimeLimitMs;
  return options;
}

void ExpectEndedByInterrupt(const ProcessResult& result) {
  ExpectReport(result.err, ReportLine1("EControlC") + "CTRL-C.\n");
  EXPECT_EQ(result.term_signal, SIGINT) << "a hang ends by SIGKILL";
}

// A pipe whose ends the test holds; closed with the test.
class Pipe {
 public:
  Pipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    close(ends_[0]);
    close(ends_[1]);
  }
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  // Fills the pipe until a write would wait.
  void Fill() const {
    const int flags = fcntl(ends_[1], F_GETFL);
    fcntl(ends_[1], F_SETFL, flags | O_NONBLOCK);
    char chunk[4096];
    std::memset(chunk, 'f', sizeof chunk);
    while (write(ends_[1], chunk, sizeof chunk) > 0) {
    }
    fcntl(ends_[1], F_SETFL, flags);
  }
  int Queued() const {
    int queued = 0;
    return ioctl(ends_[0], FIONREAD, &queued) == 0 ? queued : -1;
  }

 private:
  int ends_[2];
};

TEST(InterruptBeforeAWait, OpeningAFifoThatHasNoWriter) {
  TempDir dir;
  const std::string fifo = dir.Fifo("fifo");
  ASSERT_FALSE(fifo.empty());
  const ProcessResult result =
      RunProcess(kProgram, {fifo}, SignalBefore("open"));
  EXPECT_EQ(result.out, "");
  ExpectEndedByInterrupt(result);
}

TEST(InterruptBeforeAWait, ReadingAnEmptyPipe) {
  // The test holds the writing end and writes nothing.
  Pipe input;
  ProcessOptions options = SignalBefore("read,poll,ppoll");
  options.stdin_fd = input.read_end();
  const ProcessResult result = RunProcess(kProgram, {"/dev/stdin"}, options);
  EXPECT_EQ(result.out, "");
  ExpectEndedByInterrupt(result);
}

TEST(InterruptBeforeAWait, WritingToAFullPipe) {
  TempDir dir;
  Pipe output;
  output.Fill();
  ProcessOptions options = SignalBefore("write,writev,pwritev2,poll,ppoll");
  options.stdout_fd = output.write_end();
  ExpectEndedByInterrupt(
      RunProcess(kProgram, {dir.Write("system.txt", kSystem)}, options));
}

TEST(InterruptDuringAWait, LineWrittenInPartsToAStalledPipe) {
  // The message for a missing path of 100,000 bytes is more than the pipe
  // holds: its first part fills the pipe, and the rest waits for a reader
  // that never comes. An interrupt then must end the run, not cut one
  // write short and leave the next one waiting.
  Pipe output;
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.stdout_fd = output.write_end();
  options.signal = SIGINT;
  options.signal_when = [&output](pid_t) { return output.Queued() >= 65536; };
  options.signal_delay_ms = 50;  // by then the rest waits
  options.time_limit_ms = kTimeLimitMs;
  const ProcessResult result =
      RunProcess(kProgram, {std::string(100000, 'x')}, options);
  ExpectEndedByInterrupt(result);
  EXPECT_GE(result.ms_from_signal_to_end, 0);
  EXPECT_LT(result.ms_from_signal_to_end, 500);
}

}  // namespace
