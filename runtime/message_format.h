// Filling of message templates.
#ifndef CALC_MATRIX_RUNTIME_MESSAGE_FORMAT_H_
#define CALC_MATRIX_RUNTIME_MESSAGE_FORMAT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// One value for a placeholder: "%s" takes bytes, "%d" a signed integer and
// "%p" an address.
class MessageArg {
 public:
  MessageArg(std::string_view bytes) : kind_(kBytes), bytes_(bytes) {}
  MessageArg(const std::string& bytes) : kind_(kBytes), bytes_(bytes) {}
  MessageArg(const char* bytes) : kind_(kBytes), bytes_(bytes) {}
  MessageArg(long long number) : kind_(kNumber), number_(number) {}
  MessageArg(int number) : kind_(kNumber), number_(number) {}
  MessageArg(const void* address)
      : kind_(kAddress), address_(reinterpret_cast<uintptr_t>(address)) {}

 private:
  friend std::string FormatMessage(std::string_view,
                                   std::initializer_list<MessageArg>);
  enum Kind { kBytes, kNumber, kAddress };
  Kind kind_;
  std::string_view bytes_;
  long long number_ = 0;
  uintptr_t address_ = 0;
};

// Replaces the placeholders of `format` in order by `args`: "%s" by the
// bytes unchanged, "%d" by the number in decimal (a "-" before a negative
// one, no filling), "%p" by the address in upper-case hexadecimal, at least
// 8 digits. Only the byte "%" starts a placeholder; every other byte is
// copied unchanged, and inserted bytes are never read as a format.
std::string FormatMessage(std::string_view format,
                          std::initializer_list<MessageArg> args);

#endif  // CALC_MATRIX_RUNTIME_MESSAGE_FORMAT_H_
