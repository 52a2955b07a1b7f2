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
// What is particular to this update. Its range of b: a lane is
// certified only when its b is safe in VectorRow's range, which bounds
// |f b| as the AVX-512 update's products need and so keeps |qh| within
// [2^-900, 2^1020) too (core/proofs/vector_row_safe_b.g). The x87 unit
// takes whole rows whose pivot or factor lies outside the ranges of
// VectorRow.
//
// Arithmetic mode. The vector operations round as MXCSR says, and the
// program keeps MXCSR in its start-up mode (runtime/fpu_mode.h): round to
// nearest, no flush to zero, denormal operands as they are, every
// exception masked. The flags the operations set are never read: a SIMD
// floating-point trap needs an unmasked exception. The build forbids the
// contraction and reassociation of floating-point operations, so each
// intrinsic is the one instruction it names.
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "core/row_update.h"
#include "core/vector_row.h"

#define CALC_MATRIX_AVX2 __attribute__((target("avx2,fma")))

namespace {

// What one row's update shares among its blocks.
struct RowConstants {
  __m256d minus_ratio_high, minus_ratio_low;
  // The bits of the least and the greatest safe magnitude of b.
  __m256i b_low, b_high;
};

CALC_MATRIX_AVX2 inline __m256i Bits(__m256d x) {
  return _mm256_castpd_si256(x);
}

// The approximation's result, and in `settled` one bit per lane (lane i at
// bit i) for the lanes proven to give the x87 result. With kEveryBSafe,
// every b is known to be safe.
template <bool kEveryBSafe>
CALC_MATRIX_AVX2 inline __m256d Approximation(__m256d a, __m256d b,
                                              const RowConstants& row,
                                              int& settled) {
  const __m256d minus_qh = _mm256_mul_pd(b, row.minus_ratio_high);
  const __m256d minus_qe = _mm256_fmsub_pd(b, row.minus_ratio_high, minus_qh);
  const __m256d minus_ql = _mm256_fmadd_pd(b, row.minus_ratio_low, minus_qe);
  const __m256d s = _mm256_add_pd(a, minus_qh);
  const __m256d qh_part = _mm256_sub_pd(s, a);
  const __m256d a_part = _mm256_sub_pd(s, qh_part);
  const __m256d t =
      _mm256_add_pd(_mm256_sub_pd(a, a_part), _mm256_sub_pd(minus_qh, qh_part));
  const __m256d y_low = _mm256_add_pd(t, minus_ql);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d win =
      _mm256_fmadd_pd(_mm256_andnot_pd(sign, minus_qh), _mm256_set1_pd(2.0),
                      _mm256_andnot_pd(sign, s));
  const __m256d window = _mm256_set1_pd(kCertifiedWindow);
  const __m256d below = _mm256_add_pd(s, _mm256_fnmadd_pd(win, window, y_low));
  const __m256d above = _mm256_add_pd(s, _mm256_fmadd_pd(win, window, y_low));
  __m256i ok = Bits(_mm256_cmp_pd(_mm256_sub_pd(above, below),
                                  _mm256_setzero_pd(), _CMP_EQ_OQ));
  if constexpr (kEveryBSafe) {
    settled = _mm256_movemask_pd(_mm256_castsi256_pd(ok));
    return below;
  }
  const __m256i b_magnitude = Bits(_mm256_andnot_pd(sign, b));
  const __m256i unsafe_b =
      _mm256_or_si256(_mm256_cmpgt_epi64(row.b_low, b_magnitude),
                      _mm256_cmpgt_epi64(b_magnitude, row.b_high));
  const __m256d zero_b = _mm256_cmp_pd(b, _mm256_setzero_pd(), _CMP_EQ_OQ);
  ok = _mm256_or_si256(_mm256_andnot_si256(unsafe_b, ok), Bits(zero_b));
  settled = _mm256_movemask_pd(_mm256_castsi256_pd(ok));
  return _mm256_blendv_pd(below, s, zero_b);
}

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
