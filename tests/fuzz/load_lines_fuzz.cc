// Any content splits into lines that hold no NUL, CR or LF, and whose bytes
// all come from the content before its first NUL.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/string_list.h"
#include "app/text_rules_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  TStringList lines;
  SplitContent(content, lines);
  size_t before_nul = std::min(content.find('\0'), content.size());
  size_t total = 0;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines.Get(i);
    if (line.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
      std::abort();
    total += line.size();
  }
  if (total > before_nul) std::abort();
  // Every line but an unterminated last one ends with CR, LF or CR LF.
  if (static_cast<size_t>(lines.Count()) > before_nul) std::abort();
  return 0;
}
