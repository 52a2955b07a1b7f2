/*
 * Fills a message template in one pass, each placeholder taking the next argument. The argument's
 * own kind, not the placeholder's letter, decides how it is written.
 */
#include "runtime/message_format.h"

#include <charconv>

namespace {

void AppendNumber(std::string& out, long long number) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, result.ptr);
}

void AppendAddress(std::string& out, uintptr_t address) {
  char digits[2 * sizeof(uintptr_t)];
  int count = 0;
  // Digits come out lowest first and are copied back in reverse: 0x1A2B is stored as "B2A1" and
  // ends as "00001A2B".
  do {
    digits[count++] = "0123456789ABCDEF"[address & 0xF];
    address >>= 4;
  } while (address != 0);
  for (int i = count; i < 8; ++i) out.push_back('0');
  while (count > 0) out.push_back(digits[--count]);
}

}  // namespace

std::string FormatMessage(std::string_view format,
                          std::initializer_list<MessageArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 == format.size() || next == args.end()) {
      out.push_back(c);
      continue;
    }
    char placeholder = format[i + 1];
    if (placeholder != 's' && placeholder != 'd' && placeholder != 'p') {
      // Only the "%" is copied and the next byte is examined afresh, so in "%%d" the second "%"
      // still starts a placeholder.
      out.push_back(c);
      continue;
    }
    const MessageArg& arg = *next++;
    switch (arg.kind_) {
      case MessageArg::kBytes:
        out.append(arg.bytes_);
        break;
      case MessageArg::kNumber:
        AppendNumber(out, arg.number_);
        break;
      case MessageArg::kAddress:
        AppendAddress(out, arg.address_);
        break;
    }
    ++i;
  }
  return out;
}
