// Searching the bytes of a file's text.
#ifndef CALC_MATRIX_APP_BYTE_SEARCH_H_
#define CALC_MATRIX_APP_BYTE_SEARCH_H_

#include <cstddef>
#include <cstring>

// The first `byte` in [from, end), or `end`.
inline const char* FindByte(const char* from, const char* end, char byte) {
  const void* hit = std::memchr(from, byte, static_cast<size_t>(end - from));
  return hit != nullptr ? static_cast<const char*>(hit) : end;
}

#endif  // CALC_MATRIX_APP_BYTE_SEARCH_H_
