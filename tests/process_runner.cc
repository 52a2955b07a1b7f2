/*
 * Forks a child with redirected standard streams, gathers its output through pipes and reports how
 * it ended. The pipes are drained to end of file before the child is waited for, since a child
 * blocked on a full pipe would never exit. In the child, a failed open of the output file or chdir
 * ends as exit status 126, a failed execve as 127.
 */
#include "tests/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Polls both pipes together, because reading one to its end first could deadlock with a child
// blocked on the other. Closes each descriptor at end of file or on a read error; poll skips a
// negative out_fd.
void ReadBoth(int out_fd, int err_fd, ProcessResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = (out_fd >= 0) + 1;
  if (out_fd < 0) fds[0].fd = -1;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive without POLLIN, so any event leads to a read, whose 0 then ends that
      // stream.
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

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  bool capture_out = options.stdout_path.empty();
  // Close-on-exec drops the original ends at execve, while the copies made by dup2 stay open.
  if (capture_out && pipe2(out_pipe, O_CLOEXEC) != 0) std::abort();
  if (pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();

  std::vector<std::string> env_strings = {
      "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
  for (const std::string& entry : options.env) env_strings.push_back(entry);

  pid_t pid = fork();
  if (pid == 0) {
    // No core files from the signal tests.
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (options.address_space_limit != 0) {
      rlimit limit = {options.address_space_limit, options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (capture_out) {
      dup2(out_pipe[1], STDOUT_FILENO);
    } else if (options.stdout_path == "-") {
      close(STDOUT_FILENO);
    } else {
      int fd = open(options.stdout_path.c_str(), O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
      _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(
        (options.arg0.empty() ? program : options.arg0).c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env_strings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // An ignored signal would stay ignored across execve.
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent holds a write end, its reads never reach end of file.
  if (capture_out) close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult result;
  ReadBoth(capture_out ? out_pipe[0] : -1, err_pipe[0], result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}
