#include "runtime/charset_conversion.h"

#include <langinfo.h>

#include <cerrno>

LocaleCharsetConverter::LocaleCharsetConverter()
    : LocaleCharsetConverter(nl_langinfo(CODESET)) {}

// The UTF-16 units are converted from the bytes that hold them in memory,
// in the order the processor stores them in.
LocaleCharsetConverter::LocaleCharsetConverter(const char* charset,
                                               std::endian units_order)
    : handle_(iconv_open(charset, units_order == std::endian::big
                                      ? "UNICODEBIG"
                                      : "UNICODELITTLE")) {}

LocaleCharsetConverter::~LocaleCharsetConverter() {
  if (ok()) iconv_close(handle_);
}

bool LocaleCharsetConverter::Convert(std::u16string_view text,
                                     std::string& out) {
  if (!ok()) return false;
  // Back to the initial state, whatever an earlier text that failed part
  // way left behind.
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);

  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t in_left = text.size() * sizeof(char16_t);
  out.assign(text.size() * 4 + 16, '\0');
  size_t used = 0;
  bool flushed = false;
  while (!flushed) {
    char* out_ptr = out.data() + used;
    size_t out_left = out.size() - used;
    // With the input used up, one more call writes the sequence that returns
    // a stateful character set to its initial state.
    size_t result = in_left == 0
                        ? iconv(handle_, nullptr, nullptr, &out_ptr, &out_left)
                        : iconv(handle_, &in, &in_left, &out_ptr, &out_left);
    used = out_ptr - out.data();
    if (result != static_cast<size_t>(-1)) {
      flushed = in_left == 0 && in == nullptr;
      if (in_left == 0) in = nullptr;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else if ((errno == EILSEQ || errno == EINVAL) && in_left != 0) {
      // A unit the character set lacks, or a broken surrogate: one "?" for
      // the unit, and the conversion goes on with the next one.
      if (used == out.size()) out.resize(out.size() * 2);
      out[used++] = '?';
      size_t skip = in_left < sizeof(char16_t) ? in_left : sizeof(char16_t);
      in += skip;
      in_left -= skip;
    } else {
      return false;
    }
  }
  out.resize(used);
  return true;
}

bool ConvertToLocaleCharset(std::u16string_view text, std::string& out) {
  LocaleCharsetConverter converter;
  return converter.Convert(text, out);
}
