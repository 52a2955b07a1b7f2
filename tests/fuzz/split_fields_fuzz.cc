// Any line splits into fields exactly as the plain reading of the rules
// below splits it, and outside quotes a field holds no separator.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/field_splitter.h"
#include "app/string_list.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) - 1u < 0x20u; }

// The rules taken one byte at a time, each field a copy of its own.
std::vector<std::string> PlainFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t p = 0;
  const size_t end = line.size();
  while (p < end && IsBlank(line[p])) ++p;
  while (p < end) {
    std::string field;
    if (line[p] == '"') {
      for (++p; p < end; ++p) {
        if (line[p] != '"') {
          field += line[p];
        } else if (p + 1 < end && line[p + 1] == '"') {
          field += '"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      for (; p < end && !IsBlank(line[p]) && line[p] != ','; ++p)
        field += line[p];
    }
    fields.push_back(field);
    while (p < end && IsBlank(line[p])) ++p;
    if (p < end && line[p] == ',') {
      if (p + 1 == end) fields.emplace_back();
      ++p;
      while (p < end && IsBlank(line[p])) ++p;
    }
  }
  return fields;
}

void CheckLine(std::string_view line) {
  TStringList fields;
  SplitFields(line, fields);
  const std::vector<std::string> plain = PlainFields(line);
  if (static_cast<size_t>(fields.Count()) != plain.size()) std::abort();
  // Without a double quote no field may hold a comma or a blank byte.
  const bool quoted = line.find('"') != std::string_view::npos;
  for (int32_t i = 0; i < fields.Count(); ++i) {
    const std::string_view field = fields.Get(i);
    if (field != plain[static_cast<size_t>(i)]) std::abort();
    if (quoted) continue;
    for (char c : field) {
      if (c == ',' || IsBlank(c)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckLine(input);
  // Lines of 64 bytes and more are split a stretch of 64 bytes at a time:
  // a short input is also tried repeated to 130 bytes at least, which
  // takes it through that way too, its bytes at shifting places.
  if (size > 0 && size < 130) {
    std::string repeated;
    while (repeated.size() < 130) repeated.append(input);
    CheckLine(repeated);
  }
  return 0;
}
