#include "tests/e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The signal and time limit of `options`, applied while the child runs.
class ChildTimer {
 public:
  ChildTimer(pid_t pid, const ProcessOptions& options)
      : pid_(pid), options_(options), start_(Clock::now()) {
    signal_pending_ = options.signal != 0;
    if (signal_pending_ && !options.signal_when)
      send_at_ = start_ + std::chrono::milliseconds(options.signal_delay_ms);
  }

  // Acts on what is due; returns how long poll may wait (-1: no limit).
  int Tick() {
    const Clock::time_point now = Clock::now();
    if (options_.time_limit_ms != 0 &&
        now >= start_ + std::chrono::milliseconds(options_.time_limit_ms)) {
      kill(pid_, SIGKILL);
      return -1;
    }
    int wait = -1;
    if (signal_pending_) {
      if (send_at_ == Clock::time_point() && options_.signal_when(pid_))
        send_at_ = now + std::chrono::milliseconds(options_.signal_delay_ms);
      if (send_at_ != Clock::time_point() && now >= send_at_) {
        kill(pid_, options_.signal);
        signal_pending_ = false;
        sent_at_ = now;
      } else {
        wait = 1;
      }
    }
    if (options_.time_limit_ms != 0 && wait < 0) wait = 10;
    return wait;
  }

  // To be called when the child has ended.
  long long MillisecondsSinceSignal() const {
    if (sent_at_ == Clock::time_point()) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                 sent_at_)
        .count();
  }

 private:
  pid_t pid_;
  const ProcessOptions& options_;
  Clock::time_point start_;
  Clock::time_point send_at_;
  Clock::time_point sent_at_;
  bool signal_pending_;
};

void ReadBoth(int out_fd, int err_fd, ChildTimer& timer,
              ProcessResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = (out_fd >= 0) + 1;
  if (out_fd < 0) fds[0].fd = -1;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, timer.Tick()) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, got);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

#if defined(CALC_MATRIX_EMULATOR)
namespace {

// Whether `pid`, the emulator running the program, has the program's input
// (its argument 1, behind the emulator's words of TargetCommand) open or is
// opening it.
bool HasItsInputOpen(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream cmdline(proc + "/cmdline");
  std::vector<std::string> words;
  for (std::string word; std::getline(cmdline, word, '\0');)
    words.push_back(word);
  if (words.size() < 5) return false;
  const std::string& input = words[4];
  char target[4096];
  for (int fd = 0; fd < 64; ++fd) {
    const std::string link = proc + "/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length > 0 && std::string_view(target, length) == input) return true;
  }
  // Blocked in openat (a FIFO without a writer): its path argument, read
  // from the emulator's memory, where the host's system call sees it.
  std::ifstream syscall(proc + "/syscall");
  long number = -1;
  std::string directory, path_address;
  if (!(syscall >> number >> directory >> path_address) || number != 257)
    return false;
  std::ifstream memory(proc + "/mem", std::ios::binary);
  memory.seekg(
      static_cast<std::streamoff>(std::stoull(path_address, nullptr, 16)));
  std::string path(input.size() + 1, '\0');
  return memory.read(path.data(), static_cast<std::streamsize>(path.size())) &&
         path == input + '\0';
}

}  // namespace
#endif

TargetCommand::TargetCommand(const std::string& program,
                             const std::string& arg0,
                             const std::vector<std::string>& args) {
  const std::string& name = arg0.empty() ? program : arg0;
#if defined(CALC_MATRIX_EMULATOR)
  // qemu-user's -0 gives the program its argv[0].
  file = CALC_MATRIX_EMULATOR;
  argv = {file, "-0", name, program};
#else
  file = program;
  argv = {name};
#endif
  argv.insert(argv.end(), args.begin(), args.end());
}

bool CatchesSignal(pid_t pid, int signal) {
#if defined(CALC_MATRIX_EMULATOR)
  // The emulator catches every signal itself, and the program's own
  // handlers are not to be seen from outside. The program installs its
  // traps at start-up, before it opens its input.
  if (signal == SIGINT) return HasItsInputOpen(pid);
#endif
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 7, "SigCgt:") != 0) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (signal - 1)) & 1;
  }
  return false;
}

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  bool capture_out = options.stdout_path.empty() && options.stdout_fd < 0;
  if (capture_out && pipe2(out_pipe, O_CLOEXEC) != 0) std::abort();
  if (pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();

  std::vector<std::string> env_strings = {
      "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
  // A checked build's settings reach the program under test as well.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable(*entry);
    if (variable.starts_with("ASAN_OPTIONS=") ||
        variable.starts_with("UBSAN_OPTIONS=") ||
        variable.starts_with("LSAN_OPTIONS="))
      env_strings.emplace_back(variable);
  }
  for (const std::string& entry : options.env) env_strings.push_back(entry);

  pid_t pid = fork();
  if (pid == 0) {
    // No core files from the signal tests.
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (options.address_space_limit != 0) {
      // A limit beyond what a 32-bit rlim_t holds is no limit there.
      const rlim_t bytes =
          options.address_space_limit < RLIM_INFINITY
              ? static_cast<rlim_t>(options.address_space_limit)
              : RLIM_INFINITY;
      rlimit limit = {bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (capture_out) {
      dup2(out_pipe[1], STDOUT_FILENO);
    } else if (options.stdout_fd >= 0) {
      dup2(options.stdout_fd, STDOUT_FILENO);
    } else if (options.stdout_path == "-") {
      close(STDOUT_FILENO);
    } else {
      int fd = open(options.stdout_path.c_str(), O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    if (options.stdin_fd >= 0) {
      dup2(options.stdin_fd, STDIN_FILENO);
    } else {
      int null_fd = open("/dev/null", O_RDONLY);
      dup2(null_fd, STDIN_FILENO);
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
      _exit(126);
    const TargetCommand command(program, options.arg0, args);
    // A wrapper starts the program by its file and arguments.
    std::vector<std::string> words = options.wrapper;
    if (!words.empty()) words.push_back(command.file);
    words.insert(words.end(), command.argv.begin() + (words.empty() ? 0 : 1),
                 command.argv.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env_strings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    for (int ignored : options.ignored_signals) signal(ignored, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(options.wrapper.empty() ? command.file.c_str() : argv[0],
           argv.data(), envp.data());
    _exit(127);
  }
  if (capture_out) close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult result;
  ChildTimer timer(pid, options);
  ReadBoth(capture_out ? out_pipe[0] : -1, err_pipe[0], timer, result);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  result.max_rss_kib = usage.ru_maxrss;
  for (const timeval& time : {usage.ru_utime, usage.ru_stime})
    result.cpu_ms += time.tv_sec * 1000LL + time.tv_usec / 1000;
  result.ms_from_signal_to_end = timer.MillisecondsSinceSignal();
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
#if defined(CALC_MATRIX_EMULATOR)
  // qemu-user ends the line it writes when the program dies by a signal
  // that dumps core (the dump itself is empty: RLIMIT_CORE is 0).
  if (result.term_signal != 0 && result.err.ends_with(" - core dumped\n")) {
    const size_t line = result.err.rfind("qemu: uncaught target signal ");
    if (line != std::string::npos &&
        (line == 0 || result.err[line - 1] == '\n'))
      result.err.erase(line);
  }
#endif
  return result;
}
