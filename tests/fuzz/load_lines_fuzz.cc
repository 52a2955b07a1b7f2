// Any content splits into lines exactly as the plain reading of the rules
// below splits it: lines that hold no NUL, CR or LF, all from the content
// before its first NUL.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/string_list.h"
#include "app/text_rules_internal.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  TStringList lines;
  SplitContent(content, lines);
  const std::vector<std::string> plain = PlainLines(content);
  if (static_cast<size_t>(lines.Count()) != plain.size()) std::abort();
  for (int32_t i = 0; i < lines.Count(); ++i) {
    if (lines.Get(i) != plain[static_cast<size_t>(i)]) std::abort();
  }
  return 0;
}
