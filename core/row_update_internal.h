// Test entry points of the row updates.
#ifndef CALC_MATRIX_CORE_ROW_UPDATE_INTERNAL_H_
#define CALC_MATRIX_CORE_ROW_UPDATE_INTERNAL_H_

#include <cstdint>

#include "core/row_update.h"

// UpdateRowAvx512 with every element by the exact method, none from the
// certified approximation: the same bits, slower; lets the tests drive the
// exact method on every element. Callable only where Avx512Usable() holds.
void UpdateRowAvx512Exact(double* row, const double* pivot_row, int32_t count,
                          double factor, const PivotStep& step);

#endif  // CALC_MATRIX_CORE_ROW_UPDATE_INTERNAL_H_
