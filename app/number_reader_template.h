// TryParseReal (number_reader.h) over a way of reading the first tier's
// blocks of sixteen digits, for each file that makes one TryParseReal of it.
#ifndef CALC_MATRIX_APP_NUMBER_READER_TEMPLATE_H_
#define CALC_MATRIX_APP_NUMBER_READER_TEMPLATE_H_

#include <cstdint>
#include <string_view>

#include "app/fast_real_reader.h"
#include "app/number_reader_internal.h"

// The fast tiers in turn, then the plain reader for the fields they decline.
template <bool (*kSixteenDigitValue)(const char*, uint64_t&)>
[[gnu::always_inline]] inline bool TryParseRealWith(std::string_view field,
                                                    double& value) {
  if (ReadFixedPointSimd<kSixteenDigitValue>(field, value)) return true;
  switch (ReadShortSignificandSwar(field, value)) {
    case ShortSignificandReading::kNumber:
      return true;
    case ShortSignificandReading::kNoNumber:
      return false;
    case ShortSignificandReading::kDeclined:
      break;
  }
  return TryParseRealPlain(field, value);
}

#endif  // CALC_MATRIX_APP_NUMBER_READER_TEMPLATE_H_
