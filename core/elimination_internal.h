// What only tests and benchmarks reach of Eliminate (core/Matrix.h): its
// choice of blocks of steps, and the elimination with a given row update.
#ifndef CALC_MATRIX_CORE_ELIMINATION_INTERNAL_H_
#define CALC_MATRIX_CORE_ELIMINATION_INTERNAL_H_

#include <cstdint>

#include "core/row_update.h"

class TMatrix;

// The blocks of steps Eliminate takes for a matrix of `rows` x `cols`.
int32_t EliminationBlockSteps(int32_t rows, int32_t cols);

// Eliminate with the given row update, in blocks of `block_steps`
// consecutive pivot steps (1 or more): each block first finds its pivots
// and factors on its own columns (held column by column where the update
// has a panel form and the block more than one step), then brings every
// row's columns to the right of the block through all of the block's steps
// in one visit, two rows at a time where the update has that form. Each element
// still takes the same updates with the same operands in the same order, and
// every row update gives the same bits, so the outcome is Eliminate's whatever
// is passed.
bool EliminateWith(TMatrix& matrix, const RowUpdates& updates,
                   int32_t block_steps);

#endif  // CALC_MATRIX_CORE_ELIMINATION_INTERNAL_H_
