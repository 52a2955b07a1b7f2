#include "app/number_reader.h"

#include <cstdint>
#include <string_view>

#include "app/decimal_separator.h"
#include "app/fast_real_reader.h"
#include "app/number_reader_internal.h"
#include "app/real_syntax.h"

namespace {

// The digit value by the extended loop, one digit at a time.
class PlainDigitValue {
 public:
  const char* Take(const char* p, const char* end) {
    for (; p < end && IsDigit(*p); ++p) {
      value_ = value_ * 10 + DigitValue(*p);
      // Beyond the extended range the value stays infinite whatever digits
      // follow; a field of billions of them is only scanned to its end.
      if (__builtin_isinf(value_)) [[unlikely]] {
        while (p < end && IsDigit(*p)) ++p;
        return p;
      }
    }
    return p;
  }
  long double Value() const { return value_; }

 private:
  long double value_ = 0;
};

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int32_t ParseInteger(std::string_view field, int32_t default_value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  if (p == end) return default_value;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return default_value;

  if (*p == '$' || *p == 'x' || *p == 'X' ||
      (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X'))) {
    p += *p == '0' ? 2 : 1;
    if (p == end) return default_value;
    uint32_t value = 0;
    for (; p < end; ++p) {
      const int digit = HexDigitValue(*p);
      if (digit < 0 || value >= (uint32_t{1} << 28)) return default_value;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    // Read as two's complement; "-" negates modulo 2^32.
    return static_cast<int32_t>(negative ? 0u - value : value);
  }

  uint32_t value = 0;
  for (; p < end; ++p) {
    if (!IsDigit(*p) || value > 214748364u) return default_value;
    value = value * 10 + DigitValue(*p);
  }
  if (value > (negative ? 2147483648u : 2147483647u)) return default_value;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

bool TryParseReal(std::string_view field, double& value) {
  if (ReadFixedPointSimd(field, value)) return true;
  switch (ReadShortSignificandSwar(field, value)) {
    case ShortSignificandReading::kNumber:
      return true;
    case ShortSignificandReading::kNoNumber:
      return false;
    case ShortSignificandReading::kDeclined:
      break;
  }
  return TryParseRealPlain(field, value);
}

bool TryParseRealPlain(std::string_view field, double& value) {
  RealSyntax syntax;
  PlainDigitValue digits;
  if (!ScanReal(field, DecimalSeparator(), syntax, digits)) return false;
  return FinishReal(digits.Value(), syntax, value);
}
