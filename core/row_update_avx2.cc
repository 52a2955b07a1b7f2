// The row update in AVX2 and FMA double arithmetic, four elements at a
// time, bit for bit equal to the x87 expression in row_update.h.
//
// Each lane is rounded from the certified approximation of vector_row.h
// and is settled when its two ends agree; the lanes left take the x87
// expression itself, in place, so that every overflow is stored and flagged
// by the x87 unit exactly as by the plain loop. There is no exact
// emulation here: without rounding modes carried in the instruction it
// would need the rounding mode switched per block, and the lanes left are
// too few to pay for it.
//
// The element arithmetic, its window, its range of b and the arithmetic
// mode it needs are core/avx2_arithmetic.h's. The x87 unit takes whole rows
// whose pivot or factor lies outside the ranges of VectorRow.
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "core/avx2_arithmetic.h"
#include "core/extended.h"
#include "core/row_update.h"
#include "core/vector_row.h"

namespace {

// Redoes the lanes of the block at row[0 .. 3] that `settled` leaves, from
// the elements as they were, in `a`; returns how many there were. Inlined:
// a call inside the loop would cost the loop the registers it keeps.
CALC_MATRIX_AVX2 inline __attribute__((always_inline)) int RedoLeftLanes(
    double* row, const double* pivot_row, __m256d a, int settled,
    Extended factor, Extended pivot) {
  alignas(32) double elements[4];
  _mm256_store_pd(elements, a);
  const unsigned lanes = ~settled & 0xF;
  for (unsigned left = lanes; left != 0; left &= left - 1) {
    const int i = __builtin_ctz(left);
    row[i] = UpdatedElement(elements[i], factor, pivot_row[i], pivot);
  }
  return __builtin_popcount(lanes);
}

// Whether a row that has left `lanes_left` lanes in its first `done`
// elements is better left to the scalar loop from there on: more lanes than a
// quarter of those elements plus eight. There each element costs one x87
// update, where here a lane left costs its share of the vector and a redo
// besides.
bool TooManyLeftSoFar(int32_t lanes_left, int32_t done) {
  return 4 * lanes_left > done + 32;
}

// Updates the row four elements at a time; the lanes a block leaves, and
// the last count % 4 elements, take the x87 expression, and once
// TooManyLeftSoFar holds, the rest of the row too. Inlined into its callers: a
// call of its own costs short rows a few percent.
template <bool kEveryBSafe>
CALC_MATRIX_AVX2 inline __attribute__((always_inline)) void UpdateBlocks(
    double* row, const double* pivot_row, int32_t count, double factor,
    const PivotStep& step, const RowConstants& row_constants) {
  // A copy of its own, which the row's stores cannot alias: the loop keeps
  // it in registers instead of loading it for every block.
  const RowConstants constants = row_constants;
  const Extended extended_factor = ExtendedOf(factor);
  const Extended extended_pivot = ExtendedOf(step.pivot);
  int32_t lanes_left = 0;
  int32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    const __m256d a = _mm256_loadu_pd(row + j);
    const __m256d b = _mm256_loadu_pd(pivot_row + j);
    int settled;
    _mm256_storeu_pd(row + j,
                     Approximation<kEveryBSafe>(a, b, constants, settled));
    if (settled != 0xF) [[unlikely]] {
      lanes_left += RedoLeftLanes(row + j, pivot_row + j, a, settled,
                                  extended_factor, extended_pivot);
      if (TooManyLeftSoFar(lanes_left, j + 4)) {
        j += 4;
        break;
      }
    }
  }
  for (; j < count; ++j)
    row[j] =
        UpdatedElement(row[j], extended_factor, pivot_row[j], extended_pivot);
}

// Updates two rows by the same step as UpdateBlocks<true> does one, each
// block of the pivot row loaded once for both. Once TooManyLeftSoFar holds for
// either row, each goes on alone.
CALC_MATRIX_AVX2 void UpdatePairBlocks(double* row0, double* row1,
                                       const double* pivot_row, int32_t count,
                                       double factor0, double factor1,
                                       const PivotStep& step,
                                       const RowConstants& row_constants0,
                                       const RowConstants& row_constants1) {
  const RowConstants constants0 = row_constants0;
  const RowConstants constants1 = row_constants1;
  const Extended extended_factor0 = ExtendedOf(factor0);
  const Extended extended_factor1 = ExtendedOf(factor1);
  const Extended extended_pivot = ExtendedOf(step.pivot);
  int32_t lanes_left0 = 0, lanes_left1 = 0;
  int32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    const __m256d b = _mm256_loadu_pd(pivot_row + j);
    const __m256d a0 = _mm256_loadu_pd(row0 + j);
    const __m256d a1 = _mm256_loadu_pd(row1 + j);
    int settled0, settled1;
    _mm256_storeu_pd(row0 + j,
                     Approximation<true>(a0, b, constants0, settled0));
    _mm256_storeu_pd(row1 + j,
                     Approximation<true>(a1, b, constants1, settled1));
    if ((settled0 & settled1) != 0xF) [[unlikely]] {
      if (settled0 != 0xF)
        lanes_left0 += RedoLeftLanes(row0 + j, pivot_row + j, a0, settled0,
                                     extended_factor0, extended_pivot);
      if (settled1 != 0xF)
        lanes_left1 += RedoLeftLanes(row1 + j, pivot_row + j, a1, settled1,
                                     extended_factor1, extended_pivot);
      if (TooManyLeftSoFar(lanes_left0, j + 4) ||
          TooManyLeftSoFar(lanes_left1, j + 4)) {
        j += 4;
        UpdateBlocks<true>(row0 + j, pivot_row + j, count - j, factor0, step,
                           constants0);
        UpdateBlocks<true>(row1 + j, pivot_row + j, count - j, factor1, step,
                           constants1);
        return;
      }
    }
  }
  for (; j < count; ++j) {
    row0[j] =
        UpdatedElement(row0[j], extended_factor0, pivot_row[j], extended_pivot);
    row1[j] =
        UpdatedElement(row1[j], extended_factor1, pivot_row[j], extended_pivot);
  }
}

// The constants of a row the vector update takes.
CALC_MATRIX_AVX2 RowConstants ConstantsOf(const VectorRow& vector_row) {
  RowConstants constants;
  constants.minus_ratio_high = _mm256_set1_pd(vector_row.minus_ratio_high);
  constants.minus_ratio_low = _mm256_set1_pd(vector_row.minus_ratio_low);
  if (vector_row.every_b_safe) return constants;
  constants.b_low =
      _mm256_set1_epi64x(std::bit_cast<int64_t>(vector_row.b_low));
  constants.b_high =
      _mm256_set1_epi64x(std::bit_cast<int64_t>(vector_row.b_high));
  return constants;
}

// Updates the row given its VectorRow.
CALC_MATRIX_AVX2 inline __attribute__((always_inline)) void UpdateRow(
    double* row, const double* pivot_row, int32_t count, double factor,
    const PivotStep& step, const VectorRow& vector_row) {
  if (!vector_row.vector || vector_row.LeftToX87(count)) {
    UpdateRowScalar(row, pivot_row, count, factor, step);
    return;
  }
  const RowConstants constants = ConstantsOf(vector_row);
  if (vector_row.every_b_safe)
    UpdateBlocks<true>(row, pivot_row, count, factor, step, constants);
  else
    UpdateBlocks<false>(row, pivot_row, count, factor, step, constants);
}

}  // namespace

CALC_MATRIX_AVX2 void UpdateRowAvx2(double* row, const double* pivot_row,
                                    int32_t count, double factor,
                                    const PivotStep& step) {
  UpdateRow(row, pivot_row, count, factor, step, VectorRow(factor, step));
}

CALC_MATRIX_AVX2 void UpdateRowPairAvx2(double* row0, double* row1,
                                        const double* pivot_row, int32_t count,
                                        double factor0, double factor1,
                                        const PivotStep& step) {
  const VectorRow vector_row0(factor0, step), vector_row1(factor1, step);
  if (vector_row0.Pairable() && vector_row1.Pairable()) {
    UpdatePairBlocks(row0, row1, pivot_row, count, factor0, factor1, step,
                     ConstantsOf(vector_row0), ConstantsOf(vector_row1));
    return;
  }
  UpdateRow(row0, pivot_row, count, factor0, step, vector_row0);
  UpdateRow(row1, pivot_row, count, factor1, step, vector_row1);
}
