// Waits on another process: opening a FIFO that has no writer or a file
// under another process's lease, reading an empty pipe or a file that says
// "try again", writing to a full pipe. Each wait must end when the other
// process acts, and an interrupt that lands just before or during it must
// end the run at once with its report; a hang shows as the time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/process_runner.h"
#include "tests/test_util.h"

namespace {

const std::string kSignalBeforeWait = SIGNAL_BEFORE_WAIT_LIBRARY;
const std::string kReadWouldBlock = READ_WOULD_BLOCK_LIBRARY;
const std::string kRefuseNonBlockingOutput = REFUSE_NON_BLOCKING_OUTPUT_LIBRARY;

constexpr int kTimeLimitMs = 5000;

const std::string kSystem = "2\n1,2,5\n3,4,6\n";
const std::string kSolution = "-4\n4.5\n";

// A run with the test library `library` preloaded and set by `setting`
// ("NAME=value").
ProcessOptions Preloading(const std::string& library,
                          const std::string& setting) {
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.env.push_back("LD_PRELOAD=" + library);
  options.env.push_back(setting);
  options.time_limit_ms = kTimeLimitMs;
  return options;
}

// A run that gets SIGINT just before the first of `calls` on a pipe, FIFO
// or terminal, or a pause (see signal_before_wait.cc).
ProcessOptions SignalBefore(const std::string& calls) {
  return Preloading(kSignalBeforeWait, "SIGNAL_BEFORE=" + calls);
}

void ExpectEndedByInterrupt(const ProcessResult& result) {
  ExpectReport(result.err, ReportLine1("EControlC") + "CTRL-C.\n");
  EXPECT_EQ(result.term_signal, SIGINT) << "a hang ends by SIGKILL";
}

// Writes to `fd` until a write would wait.
void FillUntilAWriteWouldWait(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  char chunk[4096];
  std::memset(chunk, 'f', sizeof chunk);
  while (write(fd, chunk, sizeof chunk) > 0) {
  }
  fcntl(fd, F_SETFL, flags);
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
  void Fill() const { FillUntilAWriteWouldWait(ends_[1]); }
  int Queued() const {
    int queued = 0;
    return ioctl(ends_[0], FIONREAD, &queued) == 0 ? queued : -1;
  }

 private:
  int ends_[2];
};

// A process that holds a write lease on a file, as a file server does. The
// system asks it to let go (SIGIO) when another process opens the file; it
// does so `release_ms` milliseconds later, or never when that is negative.
class LeaseHolder {
 public:
  LeaseHolder(const std::string& path, int release_ms) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      sigset_t lease_break;
      sigemptyset(&lease_break);
      sigaddset(&lease_break, SIGIO);
      sigprocmask(SIG_BLOCK, &lease_break, nullptr);
      const int fd = open(path.c_str(), O_RDONLY);
      const char held = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
      if (write(ready[1], &held, 1) != 1 || !held) _exit(1);
      int signal;
      sigwait(&lease_break, &signal);
      if (release_ms < 0) pause();
      usleep(static_cast<useconds_t>(release_ms) * 1000);
      fcntl(fd, F_SETLEASE, F_UNLCK);
      pause();
    }
    close(ready[1]);
    char held = 0;
    held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held;
    close(ready[0]);
  }
  ~LeaseHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(WaitOnAnotherProcess, FileUnderALeaseIsReadOnceTheHolderLetsGo) {
  TempDir dir;
  const std::string path = dir.Write("system.txt", kSystem);
  LeaseHolder holder(path, 200);
  if (!holder.held()) GTEST_SKIP() << "the file system grants no leases";
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.time_limit_ms = kTimeLimitMs;
  ExpectNormalEnd(RunProcess(kProgram, {path}, options), kSolution);
}

// A run whose reads of the equation file fail with EAGAIN (see
// read_would_block.cc): `times` times, or "always".
ProcessOptions ReadsWouldBlock(const std::string& times) {
  return Preloading(kReadWouldBlock, "READ_WOULD_BLOCK=" + times);
}

TEST(WaitOnAnotherProcess, ReadThatSaysTryAgainIsRetried) {
  TempDir dir;
  ExpectNormalEnd(RunProcess(kProgram, {dir.Write("system.txt", kSystem)},
                             ReadsWouldBlock("3")),
                  kSolution);
}

TEST(InterruptDuringAWait, ReadThatAlwaysSaysTryAgain) {
  // The retries pause in between, so the run neither spins nor misses the
  // interrupt.
  TempDir dir;
  ProcessOptions options = ReadsWouldBlock("always");
  options.signal = SIGINT;
  options.signal_when = [](pid_t pid) { return CatchesSignal(pid, SIGINT); };
  options.signal_delay_ms = 500;
  const ProcessResult result =
      RunProcess(kProgram, {dir.Write("system.txt", kSystem)}, options);
  ExpectEndedByInterrupt(result);
  EXPECT_LT(result.ms_from_signal_to_end, 500);
  EXPECT_LT(result.cpu_ms, 250) << "the retries spin";
}

TEST(InterruptBeforeAWait, OpeningAFileUnderALease) {
  // The holder never lets go (until the system breaks the lease, 45 s by
  // default); the open is retried after pauses, the first of which the
  // interrupt lands just before.
  TempDir dir;
  const std::string path = dir.Write("system.txt", kSystem);
  LeaseHolder holder(path, -1);
  if (!holder.held()) GTEST_SKIP() << "the file system grants no leases";
  const ProcessResult result =
      RunProcess(kProgram, {path}, SignalBefore("ppoll"));
  EXPECT_EQ(result.out, "");
  ExpectEndedByInterrupt(result);
}

// A terminal, as a terminal window gives one: the run writes to its
// terminal side, and the test reads what it shows, or stops reading (as
// Ctrl-S or a stalled remote session does). Lines end in CR LF as shown.
class Terminal {
 public:
  Terminal() {
    if (openpty(&reader_, &writer_, nullptr, nullptr, nullptr) != 0)
      reader_ = writer_ = -1;
  }
  ~Terminal() {
    close(reader_);
    close(writer_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int writer() const { return writer_; }
  // Fills the terminal until a write would wait.
  void Fill() const { FillUntilAWriteWouldWait(writer_); }
  // What the terminal shows, read until `size` bytes have come or nothing
  // more comes for a second.
  std::string Read(size_t size) const {
    std::string shown;
    char buffer[4096];
    pollfd ready = {reader_, POLLIN, 0};
    while (shown.size() < size && poll(&ready, 1, 1000) > 0) {
      const ssize_t got = read(reader_, buffer, sizeof buffer);
      if (got <= 0) break;
      shown.append(buffer, static_cast<size_t>(got));
    }
    return shown;
  }

 private:
  int reader_ = -1;
  int writer_ = -1;
};

TEST(WaitOnAnotherProcess, StalledTerminalShowsTheWholeLineOnceRead) {
  // The line is longer than the terminal holds: its rest waits until the
  // reader comes back, and then every byte is shown once.
  Terminal terminal;
  const std::string path(100000, 'x');
  const std::string expected = path + EucJp("は存在しません") + "\r\n";
  std::string shown;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shown = terminal.Read(expected.size());
  });
  ProcessOptions options;
  options.env = Locale("ja_JP.UTF-8");
  options.stdout_fd = terminal.writer();
  options.time_limit_ms = kTimeLimitMs;
  const ProcessResult result = RunProcess(kProgram, {path}, options);
  reader.join();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(shown, expected);
}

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

TEST(InterruptBeforeAWait, WritingToAFullPipeOrAStalledTerminal) {
  TempDir dir;
  const std::string path = dir.Write("system.txt", kSystem);
  Pipe pipe;
  pipe.Fill();
  Terminal terminal;
  terminal.Fill();
  for (const auto& [output, fd] : {std::pair{"pipe", pipe.write_end()},
                                   std::pair{"terminal", terminal.writer()}}) {
    SCOPED_TRACE(output);
    ProcessOptions options = SignalBefore("write,writev,pwritev2,poll,ppoll");
    options.stdout_fd = fd;
    ExpectEndedByInterrupt(RunProcess(kProgram, {path}, options));
  }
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

// A run that gets SIGINT just before the first of `calls`, with the ways of
// writing without waiting taken away as `refusals` say ("REFUSE_NOWAIT=1",
// "REFUSE_REOPEN=EACCES"; see refuse_non_blocking_output.cc).
ProcessOptions SignalBeforeWithout(const std::string& calls,
                                   const std::vector<std::string>& refusals) {
  ProcessOptions options = SignalBefore(calls);
  for (std::string& entry : options.env) {
    if (entry.rfind("LD_PRELOAD=", 0) == 0)
      entry += ":" + kRefuseNonBlockingOutput;
  }
  options.env.insert(options.env.end(), refusals.begin(), refusals.end());
  return options;
}

// Where the system cannot write without waiting and standard output cannot
// be had once more as a description that does not wait (no /proc, or a
// socket), the write to a full pipe or socket is one that waits; an
// interrupt that lands just before it must still end the run at once.
TEST(InterruptBeforeAWait, BlockingWriteWhereNoWriteWithoutWaitingCanBeHad) {
  TempDir dir;
  const std::string path = dir.Write("system.txt", kSystem);
  Pipe pipe;
  pipe.Fill();
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  FillUntilAWriteWouldWait(sockets[1]);
  for (const auto& [output, fd] :
       {std::pair{"pipe", pipe.write_end()}, std::pair{"socket", sockets[1]}}) {
    SCOPED_TRACE(output);
    ProcessOptions options = SignalBeforeWithout(
        "writev", {"REFUSE_NOWAIT=1", "REFUSE_REOPEN=ENOENT"});
    options.stdout_fd = fd;
    const ProcessResult result = RunProcess(kProgram, {path}, options);
    ExpectEndedByInterrupt(result);
    EXPECT_LT(result.cpu_ms, kTimeLimitMs);
  }
  close(sockets[0]);
  close(sockets[1]);
}

// The same for a FIFO with /proc really missing, in a mount namespace of
// its own with an empty /proc: this kernel does not write to a FIFO
// without waiting, so only the FIFO's write is left.
TEST(InterruptBeforeAWait, BlockingWriteToAFifoWithoutProc) {
#if defined(CALC_MATRIX_SANITIZED)
  GTEST_SKIP() << "the sanitizers' run-time needs /proc";
#endif
  if (std::system("/usr/bin/unshare -r -m /bin/sh -c "
                  "'mount -t tmpfs none /proc' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user and mount namespace can be had here (unshare -r "
                    "-m), so /proc cannot be hidden";
  TempDir dir;
  const std::string path = dir.Write("system.txt", kSystem);
  const std::string fifo = dir.Fifo("out");
  ASSERT_FALSE(fifo.empty());
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  FillUntilAWriteWouldWait(writer);
  // The library is preloaded into the program alone, not into the
  // programs that start it (under an emulator they are of another
  // processor).
  ProcessOptions options = SignalBefore("writev");
  std::erase_if(options.env, [](const std::string& entry) {
    return entry.rfind("LD_PRELOAD=", 0) == 0;
  });
  options.wrapper = {"/usr/bin/unshare",
                     "-r",
                     "-m",
                     "/bin/sh",
                     "-c",
                     "mount -t tmpfs none /proc && "
                     "exec /usr/bin/env LD_PRELOAD=\"$0\" \"$@\"",
                     kSignalBeforeWait};
  options.stdout_fd = writer;
  ExpectEndedByInterrupt(RunProcess(kProgram, {path}, options));
  close(reader);
  close(writer);
}

// A terminal that cannot be opened once more (another user's, as after
// su: EACCES) is written with a wait for room first; a line longer than
// the room then waits in the write, and an interrupt that lands just
// before it must still end the run at once.
TEST(InterruptBeforeAWait, WriteToATerminalThatCannotBeReopened) {
  Terminal terminal;
  ASSERT_GE(terminal.writer(), 0);
  ProcessOptions options =
      SignalBeforeWithout("writev", {"REFUSE_REOPEN=EACCES"});
  options.stdout_fd = terminal.writer();
  const ProcessResult result =
      RunProcess(kProgram, {std::string(100000, 'x')}, options);
  ExpectEndedByInterrupt(result);
}

}  // namespace
