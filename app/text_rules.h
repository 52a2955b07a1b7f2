// How the bytes of an equation file become lines, fields and numbers: the
// line reader (LoadLines), the field splitter (SplitFields) and the number
// reader (ParseInteger, TryParseReal).
#ifndef CALC_MATRIX_APP_TEXT_RULES_H_
#define CALC_MATRIX_APP_TEXT_RULES_H_

#include "app/field_splitter.h"
#include "app/line_reader.h"
#include "app/number_reader.h"

#endif  // CALC_MATRIX_APP_TEXT_RULES_H_
