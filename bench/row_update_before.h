// The row update as it stood before its rework for speed: the "before"
// reference of the elimination benchmarks. Same contract as the updates in
// core/row_update.h; callable only where Avx512Usable() holds.
#ifndef CALC_MATRIX_BENCH_ROW_UPDATE_BEFORE_H_
#define CALC_MATRIX_BENCH_ROW_UPDATE_BEFORE_H_

#include <cstdint>

#include "core/row_update.h"

namespace bench {

// Eight elements at a time, as UpdateRowAvx512 did.
void UpdateRowAvx512Before(double* row, const double* pivot_row, int32_t count,
                           double factor, const PivotStep& step);

// UpdateRowAvx512Before for rows of 32 elements or more, else the x87 loop,
// as UpdateRowByLength did.
void UpdateRowByLengthBefore(double* row, const double* pivot_row,
                             int32_t count, double factor,
                             const PivotStep& step);

}  // namespace bench

#endif  // CALC_MATRIX_BENCH_ROW_UPDATE_BEFORE_H_
