// Test entry points of the system reader.
#ifndef CALC_MATRIX_APP_SYSTEM_READER_INTERNAL_H_
#define CALC_MATRIX_APP_SYSTEM_READER_INTERNAL_H_

#include <cstdint>

#include "app/string_list.h"

// n as line 0 gives it: its first field read by ParseInteger with the
// default 1. Splits line 0 into `fields`; raises EStringListError when it
// has none. `lines` must not be empty.
int32_t UnknownCount(const TStringList& lines, TStringList& fields);

#endif  // CALC_MATRIX_APP_SYSTEM_READER_INTERNAL_H_
