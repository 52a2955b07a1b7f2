#include "app/text_rules.h"

#include <emmintrin.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "app/decimal_scale.h"
#include "app/decimal_separator.h"
#include "app/file_reader.h"
#include "app/text_rules_internal.h"
#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/signal_traps.h"

namespace {

inline bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

inline unsigned DigitValue(char c) {
  return static_cast<unsigned char>(c - '0');
}

// Blank bytes are 0x01 .. 0x20; NUL is not blank.
inline bool IsBlank(char c) {
  return static_cast<unsigned char>(c) - 1u < 0x20u;
}

// One bit for each of the 16 bytes at p, first byte lowest: set for a blank
// byte or a comma, the bytes that end a plain field.
inline unsigned FieldEndBits(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Blank is 0x01 .. 0x20: byte - 1 (NUL wrapping to 0xFF) at most 0x1F.
  const __m128i less_one = _mm_sub_epi8(bytes, _mm_set1_epi8(1));
  const __m128i blank = _mm_cmpeq_epi8(
      _mm_min_epu8(less_one, _mm_set1_epi8(0x1F)), less_one);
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

// The bits of the 64 bytes at p, one for each byte, first byte lowest:
// `ends` for the bytes that end a plain field (blanks and commas), `lone`
// for the commas behind which, within the 64 bytes, the next plain field
// starts at once (a byte that is neither blank, comma nor double quote).
struct StretchBits {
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
    // The last byte's follower lies outside: that comma is never lone.
    lone = commas & ~((ends | quotes) >> 1) & ~(uint64_t{1} << 63);
  }

  uint64_t ends = 0;
  uint64_t lone;
};

// Adds the plain field at p, and the plain fields behind it for as long as
// lone commas separate them, to `fields`; returns where the last one ends.
// A line of single commas between plain fields is thus split 64 bytes at a
// time, from the bits of each stretch, without a further look at its bytes.
// The last 64 bytes or fewer of the line are searched by FindFieldEnd.
const char* TakePlainFields(const char* p, const char* end,
                            TStringList& fields) {
  const char* start = p;  // of the field being read; [start, p) has no end
  while (end - p >= 64) {
    const StretchBits bits(p);
    for (uint64_t rest = bits.ends; rest != 0; rest &= rest - 1) {
      const int at = __builtin_ctzll(rest);
      const char* const stop = p + at;
      fields.Add(std::string_view(start, static_cast<size_t>(stop - start)));
      if (((bits.lone >> at) & 1) == 0) return stop;
      start = stop + 1;
    }
    p += 64;
  }
  const char* const stop = FindFieldEnd(p, end);
  fields.Add(std::string_view(start, static_cast<size_t>(stop - start)));
  return stop;
}

// ---------------------------------------------------------------------------
// Loading

// The first `byte` in [from, end), or `end`.
inline const char* FindByte(const char* from, const char* end, char byte) {
  const void* hit = std::memchr(from, byte, static_cast<size_t>(end - from));
  return hit != nullptr ? static_cast<const char*>(hit) : end;
}

// Appends the lines of `text` (which holds no NUL) to `lines`. LF, CR and
// CR LF each end one line; an unterminated last line counts.
void SplitLines(const char* text, const char* end, TStringList& lines) {
  // The next LF is remembered between lines, so that a file without LF is
  // searched for it once. A CR is searched for only up to that LF: in a
  // file of LF line ends the search passes over a line that the search for
  // its LF has just brought into the cache.
  const char* p = text;
  const char* next_lf = FindByte(p, end, '\n');
  while (p < end) {
    CheckPendingSignal();
    if (next_lf < p) next_lf = FindByte(p, end, '\n');
    const char* const stop = FindByte(p, next_lf, '\r');
    lines.Add(std::string_view(p, static_cast<size_t>(stop - p)));
    p = stop;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

// ---------------------------------------------------------------------------
// Real numbers

// What the syntax of a real number yields besides its digits.
struct RealSyntax {
  bool negative = false;
  std::ptrdiff_t fraction_digit_count = 0;
  int exponent = 0;  // with its sign, -4999 .. 4999
};

// Scans `field` as a real number. Each run of integer or fraction digits is
// handed to `digits` (digits.Take), which consumes it and builds the value
// in the same pass. Returns false when the field breaks the syntax; what
// `digits` was given is then of no use.
template <class DigitValueBuilder>
bool ScanReal(std::string_view field, char separator, RealSyntax& syntax,
              DigitValueBuilder& digits) {
  const char* p = field.data();
  const char* const end = p + field.size();
  while (p < end && *p == ' ') ++p;
  if (p < end && (*p == '+' || *p == '-')) {
    syntax.negative = *p == '-';
    ++p;
  }
  const char* const number_start = p;
  p = digits.Take(p, end);
  if (p < end && *p == separator) {
    ++p;
    const char* const fraction_start = p;
    p = digits.Take(p, end);
    syntax.fraction_digit_count = p - fraction_start;
  }
  if (p == number_start) return false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    // Digits are taken while the exponent is below 500, so it stays below
    // 5000; a further digit is left over and rejects the field below.
    int exponent = 0;
    while (p < end && exponent < 500 && IsDigit(*p)) {
      exponent = exponent * 10 + static_cast<int>(DigitValue(*p));
      ++p;
    }
    syntax.exponent = exponent_negative ? -exponent : exponent;
  }
  while (p < end && *p == ' ') ++p;
  return p == end;
}

// The digit value by the extended loop, one digit at a time.
class PlainDigitValue {
 public:
  const char* Take(const char* p, const char* end) {
    for (; p < end && IsDigit(*p); ++p) value_ = value_ * 10 + DigitValue(*p);
    return p;
  }
  long double Value() const { return value_; }

 private:
  long double value_ = 0;
};

// The same value as PlainDigitValue. The first 19 significant digits are
// gathered in an integer: every value the extended loop builds until then is
// an integer below 10^19 < 2^64 and so exact in the 64-bit significand, and
// the integer converts to the very same extended value. Later digits go
// through the extended loop.
class FastDigitValue {
 public:
  const char* Take(const char* p, const char* end) {
    for (; p < end && IsDigit(*p); ++p) {
      if (!extended_) {
        integer_ = integer_ * 10 + DigitValue(*p);
        if (integer_ != 0 && ++significant_ == 19) {
          value_ = static_cast<long double>(integer_);
          extended_ = true;
        }
      } else {
        value_ = value_ * 10 + DigitValue(*p);
      }
    }
    return p;
  }
  long double Value() const {
    return extended_ ? value_ : static_cast<long double>(integer_);
  }

 private:
  uint64_t integer_ = 0;
  int significant_ = 0;
  bool extended_ = false;
  long double value_ = 0;
};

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
// sixteen decimal digits, the first byte the highest. Pairs, then fours,
// then eights of digits are formed by multiplying and adding neighbouring
// 16-bit lanes.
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
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours),
                                        _mm_set1_epi32(0x12710));
  const uint64_t both = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
  value = (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
  return true;
}

// The value of a number of at most 19 digits in all (leading zeros
// included), as most numbers with an exponent have: then every digit is
// significant to FastDigitValue's integer, which holds them all, so the
// integer alone is the value. Eight digits are taken at a time while eight
// remain.
class ShortDigitValue {
 public:
  static constexpr int kMaxDigits = 19;

  const char* Take(const char* p, const char* end) {
    while (end - p >= 8) {
      uint64_t chunk;
      std::memcpy(&chunk, p, sizeof chunk);
      if (!AllDigits(chunk)) break;
      integer_ = integer_ * 100000000 + EightDigitValue(chunk);
      count_ += 8;
      p += 8;
    }
    for (; p < end && IsDigit(*p); ++p) {
      integer_ = integer_ * 10 + DigitValue(*p);
      ++count_;
    }
    return p;
  }
  // Whether the number had few enough digits for Value to hold.
  bool Fits() const { return count_ <= kMaxDigits; }
  long double Value() const { return static_cast<long double>(integer_); }

 private:
  uint64_t integer_ = 0;
  int count_ = 0;
};

// The double of a scanned number whose digits make `v`, or false when it
// lies beyond the extended range; raises EOverflow beyond the double range.
// Inline, so that the usual number, scaled by one factor, keeps its value
// in a register all the way.
[[gnu::always_inline]] inline bool FinishReal(long double v,
                                              const RealSyntax& syntax,
                                              double& value) {
  // Too many digits overflow the extended format already here; that
  // rejects the field even when the scaling below would give 0.
  if (__builtin_isinf(v)) return false;

  // k = exponent - fraction digits. Everything at or below -5120 scales to
  // 0, so k is clamped there to fit an int whatever the fraction's length.
  const std::ptrdiff_t k = syntax.exponent - syntax.fraction_digit_count;
  if (k > -32 && k < 32)
    v = ScaleBySmallPowerOfTen(v, static_cast<int>(k));
  else
    v = ScaleByPowerOfTen(v, k < -5120 ? -5120 : static_cast<int>(k));
  if (syntax.negative) v = -v;
  if (__builtin_isinf(v)) return false;

  const double result = static_cast<double>(v);
  if (__builtin_isinf(result)) {
    RaiseFloatOverflow();
  }
  value = result;
  return true;
}

template <class DigitValueBuilder>
bool ParseReal(std::string_view field, double& value) {
  RealSyntax syntax;
  DigitValueBuilder digits;
  if (!ScanReal(field, DecimalSeparator(), syntax, digits)) return false;
  return FinishReal(digits.Value(), syntax, value);
}

// Reads the usual number of an equation file in one short pass: an
// optional sign, integer digits, and optionally the separator with
// fraction digits to the very end of the field, at most 19 digits in all
// and one at least. Such a number needs no exponent, is exact as a 64-bit
// integer, is scaled by one division by at most 10^19 and lies well within
// the double range, so it is accepted whatever its digits. Returns false,
// leaving `value` unchanged, for any other field, to be read by the
// general rules.
[[gnu::always_inline]] inline bool ReadUsualReal(std::string_view field,
                                                 double& value) {
  constexpr std::ptrdiff_t kMaxDigits = 19;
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
  long double v = ScaleBySmallPowerOfTen(static_cast<long double>(integer),
                                         -static_cast<int>(fraction_digits));
  if (negative) v = -v;
  value = static_cast<double>(v);
  return true;
}

// Reads a field that is no usual number by the general rules. Out of line,
// so that the usual number's reading needs no registers saved.
[[gnu::noinline]] bool ReadAnyReal(std::string_view field, double& value) {
  // A number with at most 19 digits is read in one pass; a longer one is
  // read again, digit by digit.
  RealSyntax syntax;
  ShortDigitValue digits;
  if (!ScanReal(field, DecimalSeparator(), syntax, digits)) return false;
  if (digits.Fits()) return FinishReal(digits.Value(), syntax, value);
  return ParseReal<FastDigitValue>(field, value);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------

void LoadLines(const std::string& path, TStringList& lines) {
  // The lines are views into the content, which the list then holds; moving
  // the content moves no byte.
  FileContent content = ReadFileToEnd(path);
  TStringList result;
  const std::string_view text = content.text();
  if (!text.empty()) SplitLines(text.data(), text.data() + text.size(), result);
  result.Hold(std::move(content));
  lines = std::move(result);
}

void SplitContent(std::string_view content, TStringList& lines) {
  lines.Clear();
  if (content.empty()) return;
  const char* text = content.data();
  const void* nul = std::memchr(text, '\0', content.size());
  const char* end =
      nul != nullptr ? static_cast<const char*>(nul) : text + content.size();
  SplitLines(text, end, lines);
}

void SplitFields(std::string_view line, TStringList& fields) {
  fields.Clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && IsBlank(*p)) ++p;
  while (p < end) {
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
      p = TakePlainFields(p, end, fields);
    }
    while (p < end && IsBlank(*p)) ++p;
    if (p < end && *p == ',') {
      if (p + 1 == end) fields.Add(std::string_view());
      ++p;
      while (p < end && IsBlank(*p)) ++p;
    }
  }
}

int32_t ParseInteger(std::string_view field, int32_t default_value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  if (p == end) return default_value;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return default_value;

  if (*p == '$' || *p == 'x' || *p == 'X' ||
      (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X'))) {
    p += *p == '0' ? 2 : 1;
    if (p == end) return default_value;
    uint32_t value = 0;
    for (; p < end; ++p) {
      const int digit = HexDigitValue(*p);
      if (digit < 0 || value >= (uint32_t{1} << 28)) return default_value;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    // Read as two's complement; "-" negates modulo 2^32.
    return static_cast<int32_t>(negative ? 0u - value : value);
  }

  uint32_t value = 0;
  for (; p < end; ++p) {
    if (!IsDigit(*p) || value > 214748364u) return default_value;
    value = value * 10 + DigitValue(*p);
  }
  if (value > (negative ? 2147483648u : 2147483647u)) return default_value;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

bool TryParseReal(std::string_view field, double& value) {
  if (ReadUsualReal(field, value)) return true;
  return ReadAnyReal(field, value);
}

bool TryParseRealPlain(std::string_view field, double& value) {
  return ParseReal<PlainDigitValue>(field, value);
}
