// Any line splits into fields; outside quotes a field holds no separator.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/string_list.h"
#include "app/text_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  TStringList fields;
  SplitFields(line, fields);
  // Without a double quote no field may hold a comma or a blank byte, and
  // the fields' bytes can never outnumber the line's.
  size_t total = 0;
  bool quoted = line.find('"') != std::string_view::npos;
  for (int32_t i = 0; i < fields.Count(); ++i) {
    const std::string& field = fields.Get(i);
    total += field.size();
    if (quoted) continue;
    for (char c : field) {
      if (c == ',' || (static_cast<unsigned char>(c) - 1u) < 0x20u) std::abort();
    }
  }
  if (total > size) std::abort();
  return 0;
}
