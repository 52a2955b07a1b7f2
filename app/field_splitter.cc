// Compiled twice: as SplitFields, which finds field ends with SSE2 where
// the processor has it, and (field_splitter_swar.cc) as SplitFieldsSwar,
// which always takes the portable way, eight bytes at a time in 64-bit
// integers.
#if defined(CALC_MATRIX_SPLIT_FIELDS_SWAR)
#include "app/field_splitter_internal.h"
#else
#include "app/field_splitter.h"
#endif

#if defined(__SSE2__) && !defined(CALC_MATRIX_SPLIT_FIELDS_SWAR)
#define CALC_MATRIX_FIELD_ENDS_SSE2
#include <emmintrin.h>
#else
#include "app/byte_order.h"
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "app/byte_search.h"
#include "runtime/signal_traps.h"

namespace {

// Blank bytes are 0x01 .. 0x20; NUL is not blank.
inline bool IsBlank(char c) {
  return static_cast<unsigned char>(c) - 1u < 0x20u;
}

#if defined(CALC_MATRIX_FIELD_ENDS_SSE2)
// One bit for each of the 16 bytes at p, first byte lowest: set for a blank
// byte or a comma, the bytes that end a plain field.
inline unsigned FieldEndBits(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Blank is 0x01 .. 0x20: byte - 1 (NUL wrapping to 0xFF) at most 0x1F.
  const __m128i less_one = _mm_sub_epi8(bytes, _mm_set1_epi8(1));
  const __m128i blank =
      _mm_cmpeq_epi8(_mm_min_epu8(less_one, _mm_set1_epi8(0x1F)), less_one);
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(blank, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')))));
}

// The first blank byte or comma in [p, end), or `end`: where a plain field
// ends. Sixteen bytes are tested at a time while that many remain, never
// reading past `end`.
inline const char* FindFieldEnd(const char* p, const char* end) {
  while (end - p >= 16) {
    const unsigned hits = FieldEndBits(p);
    if (hits != 0) return p + __builtin_ctz(hits);
    p += 16;
  }
  while (p < end && !IsBlank(*p) && *p != ',') ++p;
  return p;
}

#else
constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighs = 0x8080808080808080;

// The 64-bit byte tests take the first byte as the lowest.
inline uint64_t Load(const char* p) { return LoadLittleEndian64(p); }

// The high bit of each byte of `chunk` that equals `c`; no carry crosses a
// byte, so no other bit is ever set.
inline uint64_t EqualHighs(uint64_t chunk, char c) {
  const uint64_t x = chunk ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((x & ~kHighs) + ~kHighs) | x) & kHighs;
}

// The high bit of each byte of `chunk` below `n` (at most 0x80):
// (byte | 0x80) - n borrows from no other byte.
inline uint64_t BelowHighs(uint64_t chunk, unsigned n) {
  return ~((chunk | kHighs) - kOnes * n) & ~chunk & kHighs;
}

// The high bit of each blank byte or comma of `chunk`.
inline uint64_t FieldEndHighs(uint64_t chunk) {
  return (BelowHighs(chunk, 0x21) & ~BelowHighs(chunk, 0x01)) |
         EqualHighs(chunk, ',');
}

// One bit for each byte whose high bit `highs` has, first byte lowest.
inline uint64_t ByteBits(uint64_t highs) {
  return ((highs >> 7) * 0x0102040810204080) >> 56;
}

// The first blank byte or comma in [p, end), or `end`: where a plain field
// ends. Eight bytes are tested at a time while that many remain, never
// reading past `end`.
inline const char* FindFieldEnd(const char* p, const char* end) {
  while (end - p >= 8) {
    const uint64_t hits = FieldEndHighs(Load(p));
    if (hits != 0) return p + __builtin_ctzll(hits) / 8;
    p += 8;
  }
  while (p < end && !IsBlank(*p) && *p != ',') ++p;
  return p;
}
#endif

// The bits of the 64 bytes at p, one for each byte, first byte lowest:
// `ends` for the bytes that end a plain field (blanks and commas), `lone`
// for the commas behind which, within the 64 bytes, the next plain field
// starts at once (a byte that is neither blank, comma nor double quote).
struct StretchBits {
#if defined(CALC_MATRIX_FIELD_ENDS_SSE2)
  explicit StretchBits(const char* p) {
    uint64_t commas = 0, quotes = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const auto bits = [&bytes](char c) {
        return static_cast<uint64_t>(static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))));
      };
      ends |= static_cast<uint64_t>(FieldEndBits(p + 16 * i)) << (16 * i);
      commas |= bits(',') << (16 * i);
      quotes |= bits('"') << (16 * i);
    }
#else
  explicit StretchBits(const char* p) {
    uint64_t commas = 0, quotes = 0;
    for (int i = 0; i < 8; ++i) {
      const uint64_t chunk = Load(p + 8 * i);
      ends |= ByteBits(FieldEndHighs(chunk)) << (8 * i);
      commas |= ByteBits(EqualHighs(chunk, ',')) << (8 * i);
      quotes |= ByteBits(EqualHighs(chunk, '"')) << (8 * i);
    }
#endif
    // The last byte's follower lies outside: that comma is never lone.
    lone = commas & ~((ends | quotes) >> 1) & ~(uint64_t{1} << 63);
  }

  uint64_t ends = 0;
  uint64_t lone;
};

// Adds the plain field at p, and the plain fields behind it for as long as
// lone commas separate them, to `fields`, until it holds `max_fields`;
// returns where the last one ends.
// A line of single commas between plain fields is thus split 64 bytes at a
// time, from the bits of each stretch, without a further look at its bytes.
// The last 64 bytes or fewer of the line are searched by FindFieldEnd.
const char* TakePlainFields(const char* p, const char* end, TStringList& fields,
                            int32_t max_fields) {
  const char* start = p;  // of the field being read; [start, p) has no end
  int32_t room = max_fields - fields.Count();  // at least 1
  while (end - p >= 64) {
    // A line of megabytes takes milliseconds: an interrupt need not wait
    // for its end.
    CheckPendingSignal();
    const StretchBits bits(p);
    for (uint64_t rest = bits.ends; rest != 0; rest &= rest - 1) {
      const int at = __builtin_ctzll(rest);
      const char* const stop = p + at;
      fields.Add(std::string_view(start, static_cast<size_t>(stop - start)));
      if (((bits.lone >> at) & 1) == 0 || --room == 0) return stop;
      start = stop + 1;
    }
    p += 64;
  }
  const char* const stop = FindFieldEnd(p, end);
  fields.Add(std::string_view(start, static_cast<size_t>(stop - start)));
  return stop;
}

}  // namespace

#if defined(CALC_MATRIX_SPLIT_FIELDS_SWAR)
void SplitFieldsSwar(std::string_view line, TStringList& fields,
                     int32_t max_fields) {
#else
void SplitFields(std::string_view line, TStringList& fields,
                 int32_t max_fields) {
#endif
  fields.Clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && IsBlank(*p)) ++p;
  while (p < end && fields.Count() < max_fields) {
    CheckPendingSignal();
    if (*p == '"') {
      ++p;
      const char* quote = FindByte(p, end, '"');
      if (quote + 1 < end && quote[1] == '"') {
        // A pair of quotes stands for one: only such a field is made of new
        // bytes; every other field is a view of the line.
        std::string content;
        for (;;) {
          content.append(p, quote);
          if (quote == end) {  // no closing quote: the rest of the line
            p = end;
            break;
          }
          if (quote + 1 < end && quote[1] == '"') {
            CheckPendingSignal();
            content += '"';
            p = quote + 2;
            quote = FindByte(p, end, '"');
            continue;
          }
          p = quote + 1;
          break;
        }
        fields.AddMade(std::move(content));
      } else {
        // Up to the closing quote, or without one the rest of the line.
        fields.Add(std::string_view(p, static_cast<size_t>(quote - p)));
        p = quote < end ? quote + 1 : end;
      }
    } else {
      p = TakePlainFields(p, end, fields, max_fields);
    }
    while (p < end && IsBlank(*p)) ++p;
    if (p < end && *p == ',') {
      if (p + 1 == end && fields.Count() < max_fields)
        fields.Add(std::string_view());
      ++p;
      while (p < end && IsBlank(*p)) ++p;
    }
  }
}
