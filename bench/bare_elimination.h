// The floor of the elimination: Gauss-Jordan elimination with partial
// pivoting written as a bare loop over plain arrays, with the very pivoting
// and x87 arithmetic of Eliminate (core/Matrix.h) and none of its checks
// (overflow at the store, interruption). Both leave identical bits.
#ifndef CALC_MATRIX_BENCH_BARE_ELIMINATION_H_
#define CALC_MATRIX_BENCH_BARE_ELIMINATION_H_

namespace bench {

// Eliminates in place over an array of row pointers, exchanging the
// pointers; false at the first step without a nonzero pivot.
bool ReferenceEliminate(double** rows, int row_count, int col_count);

}  // namespace bench

#endif  // CALC_MATRIX_BENCH_BARE_ELIMINATION_H_
