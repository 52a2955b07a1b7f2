// The fast tiers of TryParseReal. Each tier takes the fields of one shape
// and gives exactly the bits of the plain reader (TryParseRealPlain, the
// extended loop over every digit); it declines every other field, which
// goes on to the next tier and at last to the plain reader.
#ifndef CALC_MATRIX_APP_FAST_REAL_READER_H_
#define CALC_MATRIX_APP_FAST_REAL_READER_H_

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/decimal_scale.h"
#include "app/decimal_separator.h"
#include "app/real_syntax.h"

// Eight bytes, first byte lowest: whether each is "0" .. "9".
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

// Sixteen bytes at p: whether each is "0" .. "9", and if so their value as
// sixteen decimal digits, the first byte the highest. Two blocks of eight
// by SWAR; the portable path of SixteenDigitValue, which takes it where the
// processor has no SSE2 (aarch64).
inline bool SixteenDigitValueSwar(const char* p, uint64_t& value) {
  uint64_t high, low;
  std::memcpy(&high, p, sizeof high);
  std::memcpy(&low, p + 8, sizeof low);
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

// The first tier: the usual number of an equation file, read in one short
// pass as a 64-bit integer, sixteen fraction digits at a time
// (SixteenDigitValue), then eight by SWAR, then one by one. It is an optional
// sign, integer digits, and optionally the separator with fraction digits to
// the very end of the field, at most 19 digits in all and one at least. Such a
// number needs no exponent, is exact as a 64-bit integer, is scaled by one
// division by at most 10^19 and lies well within the double range, so it is
// accepted whatever its digits. Returns false, leaving `value` unchanged, for
// any other field, to be read by the later tiers.
[[gnu::always_inline]] inline bool ReadFixedPointSimd(std::string_view field,
                                                      double& value) {
  constexpr std::ptrdiff_t kMaxDigits = 19;
  // A sign, the digits and the separator: a longer field is no usual
  // number, however many digits it holds.
  if (field.size() > kMaxDigits + 2) return false;
  const char* p = field.data();
  const char* const end = p + field.size();
  // Spaces in front are skipped by the general rules, even when the space
  // is the separator.
  if (p == end || *p == ' ') return false;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  const char* const number_start = p;
  // Integer parts are short in the usual file: digit by digit.
  uint64_t integer = 0;
  for (; p < end && IsDigit(*p); ++p) integer = integer * 10 + DigitValue(*p);
  std::ptrdiff_t fraction_digits = 0;
  if (p < end && *p == DecimalSeparator()) {
    ++p;
    fraction_digits = end - p;
    // Every byte left must be a digit, and the digits must fit.
    if ((p - 1 - number_start) + fraction_digits > kMaxDigits) return false;
    uint64_t block;
    if (end - p >= 16) {
      if (!SixteenDigitValue(p, block)) return false;
      integer = integer * 10000000000000000 + block;
      p += 16;
    }
    if (end - p >= 8) {
      std::memcpy(&block, p, sizeof block);
      if (!AllDigits(block)) return false;
      integer = integer * 100000000 + EightDigitValue(block);
      p += 8;
    }
    for (; p < end; ++p) {
      if (!IsDigit(*p)) return false;
      integer = integer * 10 + DigitValue(*p);
    }
  } else if (p != end || p - number_start > kMaxDigits) {
    return false;
  }
  if (end == number_start) return false;  // "+" and "-" are no numbers
  Extended v = ScaleBySmallPowerOfTen(ExtendedOfUint64(integer),
                                      -static_cast<int>(fraction_digits));
  if (negative) v = -v;
  value = ToDouble(v);
  return true;
}

// What the second tier made of a field.
enum class ShortSignificandReading {
  kNumber,    // `value` holds the number
  kNoNumber,  // the field is no number (or lies beyond the extended range)
  kDeclined,  // more than 19 digits: for the plain reader
};

// The second tier: any number of at most 19 digits in all (leading zeros
// included), as most numbers with an exponent have. Its digits are gathered
// eight at a time by SWAR into a 64-bit integer, which holds every one of
// them exactly, as the extended loop does until its 20th significant digit.
// Out of line, so that the first tier's reading needs no registers saved.
// Raises EOverflow for a number beyond the double range.
[[gnu::noinline]] ShortSignificandReading ReadShortSignificandSwar(
    std::string_view field, double& value);

#endif  // CALC_MATRIX_APP_FAST_REAL_READER_H_
