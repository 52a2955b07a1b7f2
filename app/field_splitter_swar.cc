// SplitFieldsSwar: the splitter with its portable way of finding field
// ends. A file apart, so that SplitFields is compiled exactly as it would
// be alone.
#include "app/field_ends_swar.h"
#include "app/field_splitter_internal.h"
#include "app/field_splitter_template.h"

void SplitFieldsSwar(std::string_view line, TStringList& fields,
                     int32_t max_fields) {
  field_splitter_internal::SplitFieldsWith<SwarFieldEnds<>>(line, fields,
                                                            max_fields);
}
