// Decimal digits read eight or sixteen bytes at a time, the first byte the
// most significant digit, for the number readers' fast tiers: by SWAR in
// 64-bit integers on every processor, and with SSE2 where it has that.
#ifndef CALC_MATRIX_APP_DIGIT_BLOCKS_H_
#define CALC_MATRIX_APP_DIGIT_BLOCKS_H_

#include <bit>
#include <cstdint>

#include "app/byte_order.h"

#if defined(__SSE2__)
#include "app/digit_blocks_sse2.h"
#endif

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

// Sixteen digits read the way the compiler's target reads them fastest.
#if defined(__SSE2__)
inline bool SixteenDigitValue(const char* p, uint64_t& value) {
  return SixteenDigitValueSse2(p, value);
}
#else
inline bool SixteenDigitValue(const char* p, uint64_t& value) {
  return SixteenDigitValueSwar(p, value);
}
#endif

#endif  // CALC_MATRIX_APP_DIGIT_BLOCKS_H_
