// Test entry points of the number reader.
#ifndef CALC_MATRIX_APP_NUMBER_READER_INTERNAL_H_
#define CALC_MATRIX_APP_NUMBER_READER_INTERNAL_H_

#include <string_view>

// The plain reader: TryParseReal with the digit value built by the extended
// loop alone (v = v * 10 + digit for every digit, each step rounded). Same
// syntax, scaling, rejection and overflow rules. TryParseReal falls back to
// it for the fields its fast tiers decline, and must match it bit for bit
// on every other field.
bool TryParseRealPlain(std::string_view field, double& value);

#endif  // CALC_MATRIX_APP_NUMBER_READER_INTERNAL_H_
