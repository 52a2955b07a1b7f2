// SplitFields finds field ends with SSE2 where the processor has it, and
// eight bytes at a time in 64-bit integers elsewhere.
#include "app/field_splitter.h"

#include "app/field_splitter_template.h"

#if defined(__SSE2__)
#include "app/field_ends_sse2.h"
using NativeFieldEnds = Sse2FieldEnds;
#else
#include "app/field_ends_swar.h"
using NativeFieldEnds = SwarFieldEnds<>;
#endif

void SplitFields(std::string_view line, TStringList& fields,
                 int32_t max_fields) {
  field_splitter_internal::SplitFieldsWith<NativeFieldEnds>(line, fields,
                                                            max_fields);
}
