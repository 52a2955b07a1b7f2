// Gauss-Jordan elimination with partial pivoting, on the rows of a matrix's
// storage. The contract of the whole elimination, as the system uses it, is
// Eliminate's in core/Matrix.h; these take the rows and their dimensions.
#ifndef CALC_MATRIX_CORE_ELIMINATION_H_
#define CALC_MATRIX_CORE_ELIMINATION_H_

#include <cstdint>

#include "core/row_table.h"
#include "core/row_update.h"

// Eliminates the `row_count` rows of `col_count` (at least `row_count`)
// doubles in `table` with FastestRowUpdate(), in blocks of steps sized by
// the matrix: one step at a time up to 1 MiB of elements, blocks of 4 steps
// up to 16 MiB, blocks of 16 beyond.
bool EliminateRows(RowTable& table, int32_t row_count, int32_t col_count);

// The elimination with the given row update, in blocks of `block_steps`
// consecutive pivot steps (1 or more): each block first finds its pivots
// and factors on its own columns, then brings every row's columns to the
// right of the block through all of the block's steps in one visit. Each
// element still takes the same updates with the same operands in the same
// order, and every row update gives the same bits, so the outcome is the
// same whatever is passed. An overflow stored by a step is reported even
// when a later step of its block finds no pivot.
bool EliminateRowsWith(RowTable& table, int32_t row_count, int32_t col_count,
                       RowUpdate update_row, int32_t block_steps);

#endif  // CALC_MATRIX_CORE_ELIMINATION_H_
