#include "app/number_reader.h"

#include <cstdint>
#include <string_view>

#include "app/decimal_separator.h"
#include "app/number_reader_internal.h"
#include "app/real_syntax.h"

namespace {

// The digit value by the extended loop, one digit at a time.
class PlainDigitValue {
 public:
  // ScanReal calls this for the integer digits and again for the fraction, and value_ carries
  // over: "12.5" gives 125, its fraction length scaled out later.
  const char* Take(const char* p, const char* end) {
    return TakeInStretches(p, end, [this](const char* q, const char* stop) {
      for (; q < stop && IsDigit(*q); ++q) {
        value_ = value_ * ExtendedOfUnsigned(10) +
                 ExtendedOfUnsigned(DigitValue(*q));
        // Beyond the extended range the value stays infinite whatever
        // digits follow; a field of billions of them is only scanned.
        if (IsInf(value_)) [[unlikely]] {
          while (q < stop && IsDigit(*q)) ++q;
          return q;
        }
      }
      return q;
    });
  }
  Extended Value() const { return value_; }

 private:
  Extended value_{};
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
  p = SkipSpaces(p, end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return default_value;

  // The length test keeps p[1] inside the field; a lone "0" goes on to the decimal branch.
  if (*p == '$' || *p == 'x' || *p == 'X' ||
      (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X'))) {
    p += *p == '0' ? 2 : 1;
    if (p == end) return default_value;
    // Leading zeros may be any number, so the digits are taken in
    // stretches; a byte left over means no integer.
    uint32_t value = 0;
    p = TakeInStretches(p, end, [&value](const char* q, const char* stop) {
      for (; q < stop; ++q) {
        const int digit = HexDigitValue(*q);
        // From 2^28 on, another digit would push bits out of the 32: "$123456789" stops before its
        // 9, which is then left over.
        if (digit < 0 || value >= (uint32_t{1} << 28)) break;
        value = value * 16 + static_cast<uint32_t>(digit);
      }
      return q;
    });
    if (p != end) return default_value;
    // Read as two's complement; "-" negates modulo 2^32.
    return static_cast<int32_t>(negative ? 0u - value : value);
  }

  uint32_t value = 0;
  p = TakeInStretches(p, end, [&value](const char* q, const char* stop) {
    // The bound admits one more digit without wrapping: 214748364 followed by 9 makes 2147483649,
    // which fits uint32_t and fails the range check below.
    for (; q < stop && IsDigit(*q) && value <= 214748364u; ++q)
      value = value * 10 + DigitValue(*q);
    return q;
  });
  if (p != end) return default_value;
  if (value > (negative ? 2147483648u : 2147483647u)) return default_value;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

bool TryParseRealPlain(std::string_view field, double& value) {
  RealSyntax syntax;
  PlainDigitValue digits;
  if (!ScanReal(field, DecimalSeparator(), syntax, digits)) return false;
  return FinishReal(digits.Value(), syntax, value);
}
