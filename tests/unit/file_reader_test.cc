#include "app/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The bytes of `path` as a plain read loop gets them.
std::string PlainRead(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

TEST(ReadFileToEnd, PipesOfEveryLengthAroundTheFirstGuessAreReadWhole) {
  // A pipe has no length: the buffer starts from a guess of 64 KiB and
  // grows as the bytes come.
  for (size_t length : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536},
                        size_t{65537}, size_t{(3 << 20) + 7}}) {
    SCOPED_TRACE(length);
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
      bytes[i] = static_cast<char>('a' + i * 7 % 26);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
    std::thread writer([&] {
      for (size_t done = 0; done < length;) {
        const ssize_t put = write(ends[1], bytes.data() + done, length - done);
        if (put <= 0) break;
        done += static_cast<size_t>(put);
      }
      close(ends[1]);
    });
    const FileContent content = ReadFileToEnd(path);
    writer.join();
    close(ends[0]);
    EXPECT_TRUE(content.bytes() == bytes);
  }
}

TEST(ReadFileToEnd, FileHoldingLessThanItsReportedLengthGivesWhatItHolds) {
  // sysfs files report a length of 4096 and hold fewer bytes.
  const std::string path = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat status;
  if (stat(path.c_str(), &status) != 0) GTEST_SKIP() << "no " << path;
  const std::string expected = PlainRead(path);
  ASSERT_LT(expected.size(), static_cast<size_t>(status.st_size));
  EXPECT_EQ(std::string(ReadFileToEnd(path).bytes()), expected);
}

}  // namespace
