#include "app/line_reader.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "app/byte_search.h"
#include "app/file_reader.h"
#include "app/line_reader_internal.h"
#include "runtime/signal_traps.h"

namespace {

// Appends the lines of `text` (which holds no NUL) to `lines`. LF, CR and
// CR LF each end one line; an unterminated last line counts.
void SplitLines(const char* text, const char* end, TStringList& lines) {
  // The next LF is remembered between lines, so that a file without LF is
  // searched for it once. A CR is searched for only up to that LF: in a
  // file of LF line ends the search passes over a line that the search for
  // its LF has just brought into the cache.
  if (text == end) return;
  const char* p = text;
  const char* next_lf = FindByte(p, end, '\n');
  while (p < end) {
    CheckPendingSignal();
    if (next_lf < p) next_lf = FindByte(p, end, '\n');
    const char* const stop = FindByte(p, next_lf, '\r');
    lines.Add(std::string_view(p, static_cast<size_t>(stop - p)));
    p = stop;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

}  // namespace

void LoadLines(const std::string& path, TStringList& lines) {
  // The lines are views into the content, which the list then holds; moving
  // the content moves no byte.
  FileContent content = ReadFileToEnd(path);
  TStringList result;
  const std::string_view text = content.text();
  SplitLines(text.data(), text.data() + text.size(), result);
  result.Hold(std::move(content));
  lines = std::move(result);
}

void SplitContent(std::string_view content, TStringList& lines) {
  lines.Clear();
  const std::string_view text = TextBeforeNul(content);
  SplitLines(text.data(), text.data() + text.size(), lines);
}
