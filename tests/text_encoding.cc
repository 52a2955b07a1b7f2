/*
 * Turns expected texts from UTF-8 into the bytes a test compares with, EUC-JP by iconv and ASCII
 * by a scan of the bytes.
 */
#include "tests/text_encoding.h"

#include <iconv.h>

#include <cstdlib>

std::string EucJp(std::string_view utf8) {
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  if (iconv(cd, &in, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1))
    std::abort();
  iconv_close(cd);
  // iconv has moved out_ptr past the last byte written, so its distance from the start is the
  // length to keep.
  out.resize(out_ptr - out.data());
  return out;
}

std::string Ascii(std::string_view utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else if (c >= 0xC0)  // the lead byte of a multi-byte character
      out.push_back('?');
  }
  return out;
}
