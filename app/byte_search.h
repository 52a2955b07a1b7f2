// Searching the bytes of a file's text, and reading long ones in stretches.
#ifndef CALC_MATRIX_APP_BYTE_SEARCH_H_
#define CALC_MATRIX_APP_BYTE_SEARCH_H_

#include <cstddef>
#include <cstring>

#include "runtime/signal_traps.h"

// The first `byte` in [from, end), or `end`.
inline const char* FindByte(const char* from, const char* end, char byte) {
  const void* hit = std::memchr(from, byte, static_cast<size_t>(end - from));
  return hit != nullptr ? static_cast<const char*>(hit) : end;
}

// The most bytes of a text read between two checks for an interrupt: a
// field or line of billions of bytes takes seconds to read, and a usual
// field, one stretch long, meets no check at all.
constexpr std::ptrdiff_t kStretchBytes = std::ptrdiff_t{64} << 10;

// Runs `take(p, stop)` over [p, end) one stretch at a time, raising a
// pending interrupt between two. `take` reads bytes from p to at most
// `stop` and returns where it stopped. Returns where `take` stopped short
// of its stretch's end, or `end`.
template <class Take>
[[gnu::always_inline]] inline const char* TakeInStretches(const char* p,
                                                          const char* end,
                                                          Take take) {
  for (;;) {
    const char* const stop = end - p > kStretchBytes ? p + kStretchBytes : end;
    p = take(p, stop);
    if (p != stop || stop == end) return p;
    CheckPendingSignal();
  }
}

// The first `byte` in [from, end), or `end`, searched a stretch at a time.
inline const char* FindByteInStretches(const char* from, const char* end,
                                       char byte) {
  return TakeInStretches(from, end, [byte](const char* p, const char* stop) {
    return FindByte(p, stop, byte);
  });
}

#endif  // CALC_MATRIX_APP_BYTE_SEARCH_H_
