// Field ends found eight bytes at a time in 64-bit integers (field_ends.h):
// the portable way, for processors without SSE2.
#ifndef CALC_MATRIX_APP_FIELD_ENDS_SWAR_H_
#define CALC_MATRIX_APP_FIELD_ENDS_SWAR_H_

#include <bit>
#include <cstdint>

#include "app/byte_order.h"
#include "app/field_ends.h"

// `kProcessorOrder` as for LoadLittleEndian64: the tests give the other
// byte order too.
template <std::endian kProcessorOrder = std::endian::native>
struct SwarFieldEnds {
  static constexpr uint64_t kOnes = 0x0101010101010101;
  static constexpr uint64_t kHighs = 0x8080808080808080;

  // The 64-bit byte tests take the first byte as the lowest.
  static uint64_t Load(const char* p) {
    return LoadLittleEndian64<kProcessorOrder>(p);
  }

  // The high bit of each byte of `chunk` that equals `c`; no carry crosses
  // a byte, so no other bit is ever set.
  static uint64_t EqualHighs(uint64_t chunk, char c) {
    const uint64_t x = chunk ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & ~kHighs) + ~kHighs) | x) & kHighs;
  }

  // The high bit of each byte of `chunk` below `n` (at most 0x80):
  // (byte | 0x80) - n borrows from no other byte.
  static uint64_t BelowHighs(uint64_t chunk, unsigned n) {
    return ~((chunk | kHighs) - kOnes * n) & ~chunk & kHighs;
  }

  // The high bit of each blank byte of `chunk`.
  static uint64_t BlankHighs(uint64_t chunk) {
    return BelowHighs(chunk, 0x21) & ~BelowHighs(chunk, 0x01);
  }

  // The high bit of each blank byte or comma of `chunk`.
  static uint64_t FieldEndHighs(uint64_t chunk) {
    return BlankHighs(chunk) | EqualHighs(chunk, ',');
  }

  // One bit for each byte whose high bit `highs` has, first byte lowest.
  static uint64_t ByteBits(uint64_t highs) {
    return ((highs >> 7) * 0x0102040810204080) >> 56;
  }

  static const char* FindFieldEnd(const char* p, const char* end) {
    while (end - p >= 8) {
      const uint64_t hits = FieldEndHighs(Load(p));
      if (hits != 0) return p + __builtin_ctzll(hits) / 8;
      p += 8;
    }
    while (p < end && !IsBlank(*p) && *p != ',') ++p;
    return p;
  }

  static const char* SkipBlanks(const char* p, const char* end) {
    while (end - p >= 8) {
      const uint64_t others = ~BlankHighs(Load(p)) & kHighs;
      if (others != 0) return p + __builtin_ctzll(others) / 8;
      p += 8;
    }
    while (p < end && IsBlank(*p)) ++p;
    return p;
  }

  static StretchMasks MasksOf(const char* p) {
    StretchMasks masks;
    for (int i = 0; i < 8; ++i) {
      const uint64_t chunk = Load(p + 8 * i);
      masks.ends |= ByteBits(FieldEndHighs(chunk)) << (8 * i);
      masks.commas |= ByteBits(EqualHighs(chunk, ',')) << (8 * i);
      masks.quotes |= ByteBits(EqualHighs(chunk, '"')) << (8 * i);
    }
    return masks;
  }
};

#endif  // CALC_MATRIX_APP_FIELD_ENDS_SWAR_H_
