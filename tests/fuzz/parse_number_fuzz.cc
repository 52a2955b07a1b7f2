// Numbers read the same through the fast paths and the plain extended loop,
// with "." and "," as decimal separator and with the input's first byte as
// one (so that a separator that is also a space, a sign, a digit or the
// exponent letter is tried); integers never fail.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/decimal_separator.h"
#include "app/decimal_separator_internal.h"
#include "app/number_reader.h"
#include "app/number_reader_internal.h"
#include "tests/test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view field(reinterpret_cast<const char*>(data), size);
  ParseInteger(field, 1);
  const char own = size > 0 ? static_cast<char>(data[0]) : '.';
  for (char separator : {'.', ',', own}) {
    SetDecimalSeparator(separator);
    double fast = 7.0, plain = 7.0;
    ParseOutcome fast_outcome = ReadReal(TryParseReal, field, fast);
    ParseOutcome plain_outcome = ReadReal(TryParseRealPlain, field, plain);
    if (fast_outcome != plain_outcome) std::abort();
    if (std::memcmp(&fast, &plain, sizeof fast) != 0) std::abort();
    // A field that is not accepted leaves the target unchanged.
    if (fast_outcome != ParseOutcome::kAccepted && fast != 7.0) std::abort();
  }
  return 0;
}
