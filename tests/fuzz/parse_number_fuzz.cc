// Numbers read the same through the fast path and the plain extended loop,
// with "." and with "," as decimal separator; integers never fail.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/decimal_separator.h"
#include "app/text_rules.h"
#include "app/text_rules_internal.h"
#include "runtime/errors.h"

namespace {

enum class Outcome { kAccepted, kRejected, kOverflow };

template <class Parse>
Outcome Read(Parse parse, std::string_view field, double& value) {
  try {
    return parse(field, value) ? Outcome::kAccepted : Outcome::kRejected;
  } catch (const EOverflow&) {
    return Outcome::kOverflow;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view field(reinterpret_cast<const char*>(data), size);
  ParseInteger(field, 1);
  for (char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    double fast = 7.0, plain = 7.0;
    Outcome fast_outcome = Read(TryParseReal, field, fast);
    Outcome plain_outcome = Read(TryParseRealPlain, field, plain);
    if (fast_outcome != plain_outcome) std::abort();
    if (std::memcmp(&fast, &plain, sizeof fast) != 0) std::abort();
    // A field that is not accepted leaves the target unchanged.
    if (fast_outcome != Outcome::kAccepted && fast != 7.0) std::abort();
  }
  return 0;
}
