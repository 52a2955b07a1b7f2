/* Runs a program and reports its peak resident memory.

   Usage: measure_run PROGRAM [ARG...]

   The program runs with standard output sent to /dev/null. When it exits
   with status 0, one line "MAXRSS_KIB" is written to standard output and the
   exit status is 0; otherwise the exit status is 1.

   This small process exists because a child's ru_maxrss also counts the
   resident pages of the address space it was forked from (they are carried
   over until exec): measured straight from a large benchmark process, every
   child would look as large as the benchmark. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  struct rusage usage;
  int status;
  pid_t pid;
  if (argc < 2) return 2;
  pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(127);
    close(null_fd);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
