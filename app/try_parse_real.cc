// TryParseReal with the sixteen-digit blocks read the way the compiler's
// target processor reads them fastest (SixteenDigitValue).
#include <string_view>

#include "app/digit_blocks.h"
#include "app/number_reader.h"
#include "app/number_reader_template.h"

bool TryParseReal(std::string_view field, double& value) {
  return TryParseRealWith<SixteenDigitValue>(field, value);
}
