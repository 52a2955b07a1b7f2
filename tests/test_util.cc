/*
 * Gives tests what they borrow from the system: a folder of their own with files and named pipes,
 * a UTF-8 character locale, and expected texts in EUC-JP or ASCII. The two classes undo their
 * setup in their destructors, so a test holds them as local objects for as long as it needs them.
 */
#include "tests/test_util.h"

#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/error_kinds.h"

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "calc_matrix_test.XXXXXX")
          .string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable string and holds the real
  // path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, remove_all reports file system errors without throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name,
                           const std::string& bytes) const {
  const std::string file = path_ + "/" + name;
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string TempDir::Fifo(const std::string& name) const {
  const std::string file = path_ + "/" + name;
  if (mkfifo(file.c_str(), 0600) != 0) std::abort();
  return file;
}

Utf8Messages::Utf8Messages() : saved_(setlocale(LC_CTYPE, nullptr)) {
  // The mapping comes down before the locale changes and goes up after it, so that the messages
  // are converted for the new character set.
  RemoveErrorMapping();
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::abort();
  InstallErrorMapping();
}

Utf8Messages::~Utf8Messages() {
  RemoveErrorMapping();
  setlocale(LC_CTYPE, saved_.c_str());
  InstallErrorMapping();
}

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
