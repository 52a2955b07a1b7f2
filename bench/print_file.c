/* The floor for a whole run: a program that only opens the file named by its
   first argument and copies it to standard output. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char buffer[65536];
  ssize_t got;
  int fd;
  if (argc < 2) return 2;
  fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    if (write(STDOUT_FILENO, buffer, (size_t)got) != got) return 1;
  }
  close(fd);
  return got < 0;
}
