#include "app/line_reader.h"

#include <string_view>
#include <utility>

#include "app/file_reader.h"
#include "app/line_reader_internal.h"

void LoadLines(const std::string& path, TStringList& lines) {
  // The lines are views into the content, which the list then holds;
  // moving the content moves no byte. They are split off as the run asks
  // for them.
  FileContent content = ReadFileToEnd(path);
  TStringList result;
  result.SetLines(content.text());
  result.Hold(std::move(content));
  lines = std::move(result);
}

void SplitContent(std::string_view content, TStringList& lines) {
  lines.SetLines(TextBeforeNul(content));
}
