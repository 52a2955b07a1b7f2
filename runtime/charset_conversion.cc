#include "runtime/charset_conversion.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>

namespace {

class Converter {
 public:
  Converter() : handle_(iconv_open(nl_langinfo(CODESET), "UNICODELITTLE")) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace

bool ConvertToLocaleCharset(std::u16string_view text, std::string& out) {
  Converter converter;
  if (!converter.ok()) return false;

  // The texts are held as UTF-16 units in little-endian byte order, which is
  // the in-memory order of char16_t on this machine.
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
    size_t result =
        in_left == 0
            ? iconv(converter.get(), nullptr, nullptr, &out_ptr, &out_left)
            : iconv(converter.get(), &in, &in_left, &out_ptr, &out_left);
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
