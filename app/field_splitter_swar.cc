// SplitFieldsSwar: the splitter's source compiled once more, with its
// portable way of finding field ends. A file apart, so that SplitFields is
// compiled exactly as it would be alone.
#define CALC_MATRIX_SPLIT_FIELDS_SWAR
#include "app/field_splitter.cc"
