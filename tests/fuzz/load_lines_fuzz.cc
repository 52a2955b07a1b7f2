// Any file loads into lines exactly as the plain reading of the rules below
// splits it: lines that hold no NUL, CR or LF, all from the content before
// its first NUL. The file is read as a run reads it (LoadLines on a file in
// memory), and its content split as the tests split it (SplitContent).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_reader.h"
#include "app/line_reader_internal.h"
#include "app/string_list.h"

namespace {

// The rules taken one byte at a time, each line a copy of its own.
std::vector<std::string> PlainLines(std::string_view content) {
  std::vector<std::string> lines;
  size_t p = 0;
  const size_t end = content.size();
  while (p < end && content[p] != '\0') {
    std::string line;
    for (; p < end && content[p] != '\0' && content[p] != '\r' &&
           content[p] != '\n';
         ++p)
      line += content[p];
    lines.push_back(line);
    if (p < end && content[p] == '\r') ++p;
    if (p < end && content[p] == '\n') ++p;
  }
  return lines;
}

void ExpectLines(const TStringList& lines,
                 const std::vector<std::string>& plain) {
  if (static_cast<size_t>(lines.Count()) != plain.size()) std::abort();
  for (int32_t i = 0; i < lines.Count(); ++i) {
    if (lines.Get(i) != plain[static_cast<size_t>(i)]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> plain = PlainLines(content);

  TStringList lines;
  SplitContent(content, lines);
  ExpectLines(lines, plain);

  const int fd = memfd_create("equations", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) {
    LoadLines("/proc/self/fd/" + std::to_string(fd), lines);
    ExpectLines(lines, plain);
  }
  close(fd);
  return 0;
}
