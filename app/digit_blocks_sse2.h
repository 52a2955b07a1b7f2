// Sixteen decimal digits read at once with SSE2 (see digit_blocks.h).
#ifndef CALC_MATRIX_APP_DIGIT_BLOCKS_SSE2_H_
#define CALC_MATRIX_APP_DIGIT_BLOCKS_SSE2_H_

#include <emmintrin.h>

#include <cstdint>

// SixteenDigitValueSwar (digit_blocks.h) with SSE2: pairs, then fours, then
// eights of digits are formed by multiplying and adding neighbouring 16-bit
// lanes.
inline bool SixteenDigitValueSse2(const char* p, uint64_t& value) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  // A digit less "0" is 0 .. 9 as an unsigned byte; any other byte is more.
  const __m128i is_digit =
      _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  if (_mm_movemask_epi8(is_digit) != 0xFFFF) return false;
  const __m128i zero = _mm_setzero_si128();
  const __m128i ten_one = _mm_set1_epi32(0x1000A);  // lanes 10, 1
  const __m128i pairs =
      _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), ten_one),
                      _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), ten_one));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x10064));
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x12710));
  // The low 64 bits through memory, which 32-bit x86 can do too
  // (_mm_cvtsi128_si64 is x86-64's alone); the same movq on x86-64.
  uint64_t both;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&both), eights);
  value = (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
  return true;
}

#endif  // CALC_MATRIX_APP_DIGIT_BLOCKS_SSE2_H_
