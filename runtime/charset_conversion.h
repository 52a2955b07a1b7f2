// Conversion of UTF-16 texts into the locale's character set, without
// raising anything.
//
// The leaf under LocaleText: the error mapping converts its messages with it
// before any error can be raised, and decides itself what a failure means.
#ifndef CALC_MATRIX_RUNTIME_CHARSET_CONVERSION_H_
#define CALC_MATRIX_RUNTIME_CHARSET_CONVERSION_H_

#include <iconv.h>

#include <bit>
#include <string>
#include <string_view>

// A converter into the character set of the character-type locale in force
// when it is made, for converting several texts with one opening. Each text
// is converted from the initial state, so it gives the same bytes as a
// converter opened for it alone, in stateful character sets too.
class LocaleCharsetConverter {
 public:
  LocaleCharsetConverter();
  // Into the character set named `charset` instead, from texts whose
  // units are stored in `units_order` (for tests: the other order than this
  // processor's stands in for a processor of that order).
  explicit LocaleCharsetConverter(
      const char* charset, std::endian units_order = std::endian::native);
  ~LocaleCharsetConverter();
  LocaleCharsetConverter(const LocaleCharsetConverter&) = delete;
  LocaleCharsetConverter& operator=(const LocaleCharsetConverter&) = delete;

  // Whether a converter for that character set could be opened.
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `text` and stores the bytes in `out`. Each UTF-16 unit the set
  // cannot represent, or a broken surrogate, becomes one "?". Returns false
  // (`out` unspecified) when the converter is not ok or the conversion
  // fails otherwise.
  bool Convert(std::u16string_view text, std::string& out);

 private:
  iconv_t handle_;
};

// Converts one text with a converter of its own (LocaleCharsetConverter).
bool ConvertToLocaleCharset(std::u16string_view text, std::string& out);

#endif  // CALC_MATRIX_RUNTIME_CHARSET_CONVERSION_H_
