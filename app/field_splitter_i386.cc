// SplitFields on i386, whose baseline processor (i686) has no SSE2: the
// splitter with SSE2 field ends, compiled for SSE2 alone, where the
// processor has it, and the portable splitter elsewhere.
#include <cstdint>
#include <string_view>

#include "app/field_splitter.h"
#include "app/field_splitter_internal.h"
#include "app/field_splitter_template.h"
#include "app/string_list.h"
#include "runtime/x86_features.h"

// Every function defined from here to the pop is compiled as if marked
// target("sse2"): the SSE2 finder and the splitter made of it. The headers
// above come first, so that their inline functions, which other files share,
// stay baseline.
#pragma GCC push_options
#pragma GCC target("sse2")
#include "app/field_ends_sse2.h"

namespace {

// Flattened, so that the SSE2 finder's masks are inlined too: the template
// asks for them in a baseline function (StretchBits' constructor), and GCC
// inlines no SSE2 function into a baseline one, which would cost a call for
// every 64 bytes.
[[gnu::flatten]] void SplitFieldsSse2(std::string_view line,
                                      TStringList& fields, int32_t max_fields) {
  field_splitter_internal::SplitFieldsWith<Sse2FieldEnds>(line, fields,
                                                          max_fields);
}

}  // namespace
#pragma GCC pop_options

namespace {

const bool kHasSse2 = CPU_FEATURE_ACTIVE(SSE2);

}  // namespace

void SplitFields(std::string_view line, TStringList& fields,
                 int32_t max_fields) {
  if (kHasSse2)
    SplitFieldsSse2(line, fields, max_fields);
  else
    SplitFieldsSwar(line, fields, max_fields);
}
