#include "app/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/test_util.h"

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
    EXPECT_TRUE(content.text() == bytes);  // no NUL among them
  }
}

// The text ends at the first NUL, whichever read brought it: the first
// byte, either side of the boundary between reads of 1 MiB, deep in the
// file, the last byte; a later NUL changes nothing.
TEST(ReadFileToEnd, TextEndsAtTheFirstNulWhicheverReadBringsIt) {
  const size_t length = (3 << 20) + 5;
  const size_t mib = size_t{1} << 20;
  const TempDir folder;
  const std::string path = folder.path() + "/file_reader_nul";
  for (size_t nul :
       {length, size_t{0}, size_t{1}, mib - 1, mib, 2 * mib + 3, length - 1}) {
    SCOPED_TRACE(nul);
    std::string bytes(length, 'x');
    for (size_t i = 0; i < length; i += 61) bytes[i] = '\n';
    if (nul < length) bytes[nul] = '\0';
    if (nul + 2 < length) bytes[nul + 2] = '\0';
    {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, bytes.data(), length), static_cast<ssize_t>(length));
      close(fd);
    }
    const FileContent content = ReadFileToEnd(path);
    EXPECT_TRUE(content.bytes() == bytes);
    EXPECT_EQ(content.text().size(), nul);
    EXPECT_TRUE(content.text() == std::string_view(bytes).substr(0, nul));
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
