// Field ends found sixteen bytes at a time with SSE2 (field_ends.h).
#ifndef CALC_MATRIX_APP_FIELD_ENDS_SSE2_H_
#define CALC_MATRIX_APP_FIELD_ENDS_SSE2_H_

#include <emmintrin.h>

#include <cstdint>

#include "app/field_ends.h"

struct Sse2FieldEnds {
  // 0xFF for each blank byte of `bytes`, 0 for the others.
  static __m128i Blanks(__m128i bytes) {
    // Blank is 0x01 .. 0x20: byte - 1 (NUL wrapping to 0xFF) at most 0x1F.
    const __m128i less_one = _mm_sub_epi8(bytes, _mm_set1_epi8(1));
    return _mm_cmpeq_epi8(_mm_min_epu8(less_one, _mm_set1_epi8(0x1F)),
                          less_one);
  }

  // One bit for each byte of `bytes` that `is` marks (0xFF), first byte
  // lowest.
  static unsigned Bits(__m128i is) {
    return static_cast<unsigned>(_mm_movemask_epi8(is));
  }

  static __m128i Equal(__m128i bytes, char c) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
  }

  // Set for a blank byte or a comma, the bytes that end a plain field.
  static unsigned FieldEndBits(__m128i bytes) {
    return Bits(_mm_or_si128(Blanks(bytes), Equal(bytes, ',')));
  }

  static __m128i Load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }

  static const char* FindFieldEnd(const char* p, const char* end) {
    while (end - p >= 16) {
      const unsigned hits = FieldEndBits(Load(p));
      if (hits != 0) return p + __builtin_ctz(hits);
      p += 16;
    }
    while (p < end && !IsBlank(*p) && *p != ',') ++p;
    return p;
  }

  static const char* SkipBlanks(const char* p, const char* end) {
    while (end - p >= 16) {
      const unsigned others = ~Bits(Blanks(Load(p))) & 0xFFFFu;
      if (others != 0) return p + __builtin_ctz(others);
      p += 16;
    }
    while (p < end && IsBlank(*p)) ++p;
    return p;
  }

  static StretchMasks MasksOf(const char* p) {
    StretchMasks masks;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = Load(p + 16 * i);
      const auto bits = [&bytes](char c) {
        return static_cast<uint64_t>(Bits(Equal(bytes, c)));
      };
      masks.ends |= static_cast<uint64_t>(FieldEndBits(bytes)) << (16 * i);
      masks.commas |= bits(',') << (16 * i);
      masks.quotes |= bits('"') << (16 * i);
    }
    return masks;
  }
};

#endif  // CALC_MATRIX_APP_FIELD_ENDS_SSE2_H_
