// TryParseReal on i386, whose baseline processor (i686) has no SSE2: the
// sixteen-digit blocks read with SSE2, in a reader compiled for SSE2 alone,
// where the processor has it, and by SWAR elsewhere.
#include <cstdint>
#include <string_view>

#include "app/digit_blocks.h"
#include "app/number_reader.h"
#include "app/number_reader_template.h"
#include "runtime/x86_features.h"

// Every function defined from here to the pop is compiled as if marked
// target("sse2"). The headers above come first, so that their inline
// functions, which other files share, stay baseline.
#pragma GCC push_options
#pragma GCC target("sse2")
#include "app/digit_blocks_sse2.h"

namespace {

bool TryParseRealSse2(std::string_view field, double& value) {
  return TryParseRealWith<SixteenDigitValueSse2>(field, value);
}

}  // namespace
#pragma GCC pop_options

namespace {

// Out of line, as the SSE2 reader is (GCC inlines no SSE2 function into a
// baseline one): the choice is then one test and a jump.
[[gnu::noinline]] bool TryParseRealSwar(std::string_view field, double& value) {
  return TryParseRealWith<SixteenDigitValueSwar<>>(field, value);
}

const bool kHasSse2 = CPU_FEATURE_ACTIVE(SSE2);

}  // namespace

bool TryParseReal(std::string_view field, double& value) {
  return kHasSse2 ? TryParseRealSse2(field, value)
                  : TryParseRealSwar(field, value);
}
