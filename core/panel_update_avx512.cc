// The panel update in AVX-512 double arithmetic, bit for bit equal to the
// x87 expression in row_update.h, on the element arithmetic of
// core/avx512_arithmetic.h.
//
// The lanes are eight consecutive rows of one panel column: lane i updates
// a = column[c * stride + r + i] with b, the pivot row's element of that
// column (the same in every lane), its row's own factor f = column[r + i]
// and the step's pivot p. Each lane therefore gets the constants that the
// row update gives a whole row with that factor, computed as VectorRow and
// the row update compute them, and takes the certified approximation only
// where its own row would (VectorRow::approximate) with its own b range.
// The proofs are about one element with such constants, so they hold lane
// by lane. The lanes the approximation does not settle take the exact
// method where it applies, else the x87 expression; so does every lane of
// a step whose pivot the vector arithmetic does not take, and every lane of
// an infinite or NaN factor, so that the x87 unit stores and flags
// overflows as the scalar loop does.
#include <immintrin.h>

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "core/avx512_arithmetic.h"
#include "core/extended.h"
#include "core/row_update.h"
#include "core/row_update_internal.h"

namespace {

// The lanes of `lanes` where `x` and `bound` compare by `kPredicate`.
template <int kPredicate>
CALC_MATRIX_AVX512 inline __mmask8 Compare(__mmask8 lanes, __m512d x,
                                           double bound) {
  return _mm512_mask_cmp_pd_mask(lanes, x, _mm512_set1_pd(bound), kPredicate);
}

// Eight rows' constants, lane by lane as VectorRow and the row update
// derive one row's from its factor and the step, each in the same IEEE
// operations with the same rounding; in `approximate` the lanes of `lanes`
// whose row VectorRow lets the approximation take (a finite nonzero factor,
// |f| in [2^-900, 2^1000), |f / p| in [2^-960, 2^960]), for which the other
// constants hold: -f / p in two parts, the sign of the quotient, and the
// range [b_low, b_high] of safe |b| that VectorRow gives a row whose pivot
// row has any b. The step's pivot must be one the vector arithmetic takes.
// The proofs in core/proofs/ are about one element with one row's
// constants, so they hold for each lane with its own, wherever the lane's
// own preconditions are checked: here, and by SafeB and SafeLanes.
CALC_MATRIX_AVX512 inline RowConstants LaneConstants(__m512d factor,
                                                     const PivotStep& step,
                                                     __mmask8 lanes,
                                                     __mmask8& approximate) {
  const __m512d pivot = _mm512_set1_pd(step.pivot);
  const __m512d reciprocal = _mm512_set1_pd(step.reciprocal);
  const __m512d factor_magnitude = Abs(factor);
  const __m512d ratio = Mul(factor, reciprocal);
  const __m512d ratio_magnitude = Abs(ratio);
  approximate = Compare<_CMP_GE_OQ>(lanes, factor_magnitude, 0x1p-900);
  approximate = Compare<_CMP_LT_OQ>(approximate, factor_magnitude, 0x1p1000);
  approximate = Compare<_CMP_GE_OQ>(approximate, ratio_magnitude, 0x1p-960);
  approximate = Compare<_CMP_LE_OQ>(approximate, ratio_magnitude, 0x1p960);
  const __m512i sign = _mm512_set1_epi64(kSignBit);
  const __m512d minus_ratio_high = Double(_mm512_xor_si512(Bits(ratio), sign));
  const __m512d minus_ratio_low = Double(_mm512_xor_si512(
      Bits(Mul(MulSubFrom(factor, ratio, pivot), reciprocal)), sign));
  const __m512i quotient_sign =
      _mm512_and_si512(_mm512_xor_si512(Bits(factor), Bits(pivot)), sign);
  const __m512d inverse_factor =
      _mm512_div_round_pd(_mm512_set1_pd(1.0), factor_magnitude, kNearest);
  // VectorRow's comparisons, as maxima and minima: no lane it keeps has a
  // NaN bound.
  const __m512d b_low = _mm512_max_round_pd(
      Mul(_mm512_set1_pd(step.least_product), inverse_factor),
      _mm512_set1_pd(0x1p-1074), _MM_FROUND_NO_EXC);
  const __m512d b_high = _mm512_min_round_pd(
      Mul(_mm512_set1_pd(step.greatest_product), inverse_factor),
      _mm512_set1_pd(DBL_MAX), _MM_FROUND_NO_EXC);
  return RowConstants(factor, pivot, reciprocal, minus_ratio_high,
                      minus_ratio_low, quotient_sign, b_low, b_high);
}

// The rows of one block of eight that take the step, at column + r: in
// `lanes` those in range (below end) whose factor is nonzero, -0.0 being a
// zero (a NaN takes the update), other than the pivot row; in `vector`
// those of them whose factor and the step's pivot the vector arithmetic
// takes; in `approximate` those of these the approximation may take; and
// in `constants` each lane's own.
struct EightRows {
  __mmask8 lanes, vector = 0, approximate = 0;
  RowConstants constants;
};

// The factors of the block of eight at column + r, zero beyond end, and in
// `lanes` EightRows's lanes.
CALC_MATRIX_AVX512 inline __m512d StepFactors(const double* column, int32_t r,
                                              int32_t end, int32_t pivot_index,
                                              __mmask8& lanes) {
  const __mmask8 in_range =
      end - r >= 8 ? 0xFF : static_cast<__mmask8>((1u << (end - r)) - 1);
  const __m512d factor = _mm512_maskz_load_pd(in_range, column + r);
  lanes = _mm512_mask_cmp_pd_mask(in_range, factor, _mm512_setzero_pd(),
                                  _CMP_NEQ_UQ);
  if (pivot_index >= r && pivot_index < r + 8)
    lanes &= static_cast<__mmask8>(~(1u << (pivot_index - r)));
  return factor;
}

CALC_MATRIX_AVX512 inline EightRows RowsAt(const double* column, int32_t r,
                                           int32_t end, int32_t pivot_index,
                                           const PivotStep& step) {
  __mmask8 lanes;
  const __m512d factor = StepFactors(column, r, end, pivot_index, lanes);
  const __mmask8 vector =
      step.vector_pivot ? Compare<_CMP_LE_OQ>(lanes, Abs(factor), DBL_MAX) : 0;
  __mmask8 approximate;
  const RowConstants constants =
      LaneConstants(factor, step, vector, approximate);
  return {lanes, vector, approximate, constants};
}

// Updates the lanes of `rows` of the block at `elements`, whose pivot-row
// element is b_element, and stores those it settles; returns the lanes
// left. No branch depends on the data but on b, the same for every block of
// the column, so that the loop's blocks overlap.
CALC_MATRIX_AVX512 inline __attribute__((always_inline)) __mmask8 UpdateBlock(
    double* elements, double b_element, const EightRows& rows) {
  const __m512d b = _mm512_set1_pd(b_element);
  const __m512d a = _mm512_maskz_load_pd(rows.lanes, elements);
  __mmask8 settled;
  __m512d result;
  if (b_element == 0.0) {
    // P and Q are zeros whose signs decide only a - Q for a zero a.
    settled = rows.vector;
    result = _mm512_sub_round_pd(
        a, Double(_mm512_xor_si512(Bits(b), rows.constants.quotient_sign)),
        kNearest);
  } else {
    result = Approximation(a, b, rows.constants,
                           SafeB<false>(b, rows.approximate, rows.constants),
                           settled);
  }
  _mm512_mask_store_pd(elements, settled, result);
  return static_cast<__mmask8>(rows.lanes & ~settled);
}

// Redoes the lanes `left` of the block at `elements`, of factors
// `factors`: by the exact method where enough of them are left and it
// applies, else by the x87 expression.
CALC_MATRIX_AVX512 void RedoBlock(double* elements, const double* factors,
                                  double b_element, __mmask8 left,
                                  const EightRows& rows) {
  // A block with fewer lanes left costs less in the x87 unit than by a
  // vector of the exact method, as in the row update.
  constexpr int kFewestExactLanes = 4;
  if (__builtin_popcount(left) >= kFewestExactLanes) {
    const __m512d a = _mm512_maskz_load_pd(left, elements);
    const __m512d b = _mm512_set1_pd(b_element);
    const __mmask8 safe = SafeLanes<false>(
        a, b, static_cast<__mmask8>(left & rows.approximate), rows.constants);
    _mm512_mask_store_pd(elements, safe,
                         ExactBlock(a, b, rows.constants, safe));
    left = static_cast<__mmask8>(left & ~safe);
  }
  const Extended pivot = ExtendedOf(rows.constants.pivot[0]);
  for (unsigned rest = left; rest != 0; rest &= rest - 1) {
    const int i = __builtin_ctz(rest);
    elements[i] =
        UpdatedElement(elements[i], ExtendedOf(factors[i]), b_element, pivot);
  }
}

// The rows are taken in groups of kGroupBlocks blocks of eight and the
// columns in runs of up to kRunColumns: the main loop stores the lanes it
// settles and records the lanes left of each block and column; those are
// redone after the group's run, so that the main loop has no branch that
// depends on the data. The factors are cleared after the group's last run.
constexpr int32_t kGroupBlocks = 32;
constexpr int32_t kRunColumns = 16;

CALC_MATRIX_AVX512 void UpdatePanel(double* column, int32_t stride,
                                    int32_t width, int32_t begin, int32_t end,
                                    int32_t pivot_index) {
  // The step's pivot alone: the lanes test their b themselves.
  const PivotStep step = UnsurveyedPivotStep(column[pivot_index]);
  auto elements = [&](int32_t c) {
    return column + static_cast<std::size_t>(c) * stride;
  };
  __mmask8 left[kGroupBlocks][kRunColumns];
  for (int32_t group = begin; group < end; group += 8 * kGroupBlocks) {
    const int32_t group_end =
        end - group > 8 * kGroupBlocks ? group + 8 * kGroupBlocks : end;
    for (int32_t first = 1; first <= width; first += kRunColumns) {
      const int32_t last =
          width - first >= kRunColumns ? first + kRunColumns - 1 : width;
      unsigned any_left = 0;
      for (int32_t r = group; r < group_end; r += 8) {
        const EightRows rows = RowsAt(column, r, end, pivot_index, step);
        __mmask8* const block_left = left[(r - group) / 8];
        for (int32_t c = first; c <= last; ++c) {
          const __mmask8 lanes_left =
              UpdateBlock(elements(c) + r, elements(c)[pivot_index], rows);
          block_left[c - first] = lanes_left;
          any_left |= lanes_left;
        }
      }
      if (any_left == 0) [[likely]]
        continue;
      for (int32_t r = group; r < group_end; r += 8) {
        const __mmask8* const block_left = left[(r - group) / 8];
        unsigned block_any_left = 0;
        for (int32_t c = first; c <= last; ++c)
          block_any_left |= block_left[c - first];
        if (block_any_left == 0) continue;
        const EightRows rows = RowsAt(column, r, end, pivot_index, step);
        for (int32_t c = first; c <= last; ++c)
          if (block_left[c - first] != 0)
            RedoBlock(elements(c) + r, column + r, elements(c)[pivot_index],
                      block_left[c - first], rows);
      }
    }
    for (int32_t r = group; r < group_end; r += 8) {
      __mmask8 lanes;
      StepFactors(column, r, end, pivot_index, lanes);
      _mm512_mask_store_pd(column + r, lanes, _mm512_setzero_pd());
    }
  }
}

}  // namespace

void UpdatePanelAvx512(double* column, int32_t stride, int32_t width,
                       int32_t begin, int32_t end, int32_t pivot_index) {
  UpdatePanel(column, stride, width, begin, end, pivot_index);
}
