// Decimal digits read eight or sixteen bytes at a time, the first byte the
// most significant digit, for the number readers' fast tiers: by SWAR in
// 64-bit integers on every processor, and with SSE2 where it has that.
#ifndef CALC_MATRIX_APP_DIGIT_BLOCKS_H_
#define CALC_MATRIX_APP_DIGIT_BLOCKS_H_

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>

#include "app/byte_order.h"

// Eight bytes, first byte lowest (LoadLittleEndian64): whether each is
// "0" .. "9".
inline bool AllDigits(uint64_t chunk) {
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  constexpr uint64_t kSix = 0x0606060606060606;
  constexpr uint64_t kThrees = 0x3333333333333333;
  return ((chunk & kHighNibbles) | (((chunk + kSix) & kHighNibbles) >> 4)) ==
         kThrees;
}

// Their value as eight decimal digits, the first byte the highest.
inline uint64_t EightDigitValue(uint64_t chunk) {
  chunk -= 0x3030303030303030;
  chunk = chunk * 10 + (chunk >> 8);  // pairs
  return (((chunk & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

// Eight bytes at p: whether each is "0" .. "9", and if so their value as
// eight decimal digits in `value`. `kProcessorOrder` as for
// LoadLittleEndian64.
template <std::endian kProcessorOrder = std::endian::native>
inline bool EightDigitValueAt(const char* p, uint64_t& value) {
  const uint64_t chunk = LoadLittleEndian64<kProcessorOrder>(p);
  if (!AllDigits(chunk)) return false;
  value = EightDigitValue(chunk);
  return true;
}

// Sixteen bytes at p, likewise, as two blocks of eight by SWAR: the
// portable path of SixteenDigitValue, which takes it where the processor
// has no SSE2.
template <std::endian kProcessorOrder = std::endian::native>
inline bool SixteenDigitValueSwar(const char* p, uint64_t& value) {
  const uint64_t high = LoadLittleEndian64<kProcessorOrder>(p);
  const uint64_t low = LoadLittleEndian64<kProcessorOrder>(p + 8);
  if (!AllDigits(high) || !AllDigits(low)) return false;
  value = EightDigitValue(high) * 100000000 + EightDigitValue(low);
  return true;
}

#if defined(__SSE2__)
// SixteenDigitValueSwar with SSE2: pairs, then fours, then eights of
// digits are formed by multiplying and adding neighbouring 16-bit lanes.
inline bool SixteenDigitValue(const char* p, uint64_t& value) {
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
#else
inline bool SixteenDigitValue(const char* p, uint64_t& value) {
  return SixteenDigitValueSwar(p, value);
}
#endif

#endif  // CALC_MATRIX_APP_DIGIT_BLOCKS_H_
