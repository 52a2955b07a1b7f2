// A whole run over a fuzzed equation file, in process: it either returns
// or lets one of the program's errors escape, and never crashes or leaks.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "app/Calc_Matrix.h"
#include "app/line_reader.h"
#include "app/string_list.h"
#include "app/system_reader_internal.h"
#include "runtime/errors.h"
#include "runtime/process_start.h"

namespace {

// Systems larger than this would only measure the allocator; storage sizing
// for large n has tests of its own.
constexpr int32_t kLargestSystem = 300;

// Raises, as a run would, for a first line without fields.
bool SmallEnough(const std::string& path) {
  TStringList lines, fields;
  LoadLines(path, lines);
  return lines.Count() == 0 || UnknownCount(lines, fields) <= kLargestSystem;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareProcess();
  // Results and messages go nowhere.
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDOUT_FILENO);
  close(null_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("equations", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    if (SmallEnough(path)) Calc(path);
  } catch (const Exception&) {
    // Every escaping error is one of the program's own.
  }
  close(fd);
  return 0;
}
