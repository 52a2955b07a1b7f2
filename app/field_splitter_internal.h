// What only tests and benchmarks reach of the field splitter.
#ifndef CALC_MATRIX_APP_FIELD_SPLITTER_INTERNAL_H_
#define CALC_MATRIX_APP_FIELD_SPLITTER_INTERNAL_H_

#include <cstdint>
#include <string_view>

#include "app/string_list.h"

// SplitFields by its portable way of finding field ends, eight bytes at a
// time in 64-bit integers: the same fields. SplitFields is this where the
// processor has no SSE2 (aarch64); on x86-64 the tests run both.
void SplitFieldsSwar(std::string_view line, TStringList& fields,
                     int32_t max_fields = INT32_MAX);

#endif  // CALC_MATRIX_APP_FIELD_SPLITTER_INTERNAL_H_
