// What the field splitter asks of a way of finding field ends: the blank
// bytes, and the bits a stretch of 64 bytes is split by.
#ifndef CALC_MATRIX_APP_FIELD_ENDS_H_
#define CALC_MATRIX_APP_FIELD_ENDS_H_

#include <cstdint>

// Blank bytes are 0x01 .. 0x20; NUL is not blank.
inline bool IsBlank(char c) {
  return static_cast<unsigned char>(c) - 1u < 0x20u;
}

// The bits of 64 bytes, one for each byte, first byte lowest.
struct StretchMasks {
  uint64_t ends = 0;    // blank bytes and commas: where a plain field ends
  uint64_t commas = 0;  // commas
  uint64_t quotes = 0;  // double quotes
};

// A way of finding field ends is a type with these static members, each
// reading no byte outside the range it is given:
//   const char* FindFieldEnd(const char* p, const char* end);
//     The first blank byte or comma in [p, end), or `end`.
//   const char* SkipBlanks(const char* p, const char* end);
//     The first byte in [p, end) that is not blank, or `end`.
//   StretchMasks MasksOf(const char* p);
//     The masks of the 64 bytes at p.
// Sse2FieldEnds (field_ends_sse2.h) and SwarFieldEnds (field_ends_swar.h)
// are the two.

#endif  // CALC_MATRIX_APP_FIELD_ENDS_H_
