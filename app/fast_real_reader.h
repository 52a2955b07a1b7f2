// The fast tiers of TryParseReal. Each tier takes the fields of one shape
// and gives exactly the bits of the plain reader (TryParseRealPlain, the
// extended loop over every digit); it declines every other field, which
// goes on to the next tier and at last to the plain reader.
#ifndef CALC_MATRIX_APP_FAST_REAL_READER_H_
#define CALC_MATRIX_APP_FAST_REAL_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/decimal_scale.h"
#include "app/decimal_separator.h"
#include "app/digit_blocks.h"
#include "app/real_syntax.h"

// The first tier: the usual number of an equation file, read in one short
// pass as a 64-bit integer, sixteen fraction digits at a time (by
// `kSixteenDigitValue`: SixteenDigitValue, or one of its ways), then eight by
// SWAR, then one by one. It is an optional sign, integer digits, and
// optionally the separator with fraction digits to the very end of the field,
// at most 19 digits in all and one at least. Such a number needs no exponent,
// is exact as a 64-bit integer, is scaled by one division by at most 10^19 and
// lies well within the double range, so it is accepted whatever its digits.
// Returns false, leaving `value` unchanged, for any other field, to be read by
// the later tiers.
template <bool (*kSixteenDigitValue)(const char*, uint64_t&)>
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
      if (!kSixteenDigitValue(p, block)) return false;
      integer = integer * 10000000000000000 + block;
      p += 16;
    }
    if (end - p >= 8) {
      if (!EightDigitValueAt(p, block)) return false;
      integer = integer * 100000000 + block;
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
