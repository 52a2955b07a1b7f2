// The panel update in AVX2 and FMA double arithmetic, bit for bit equal to
// the x87 expression in row_update.h, on the element arithmetic of
// core/avx2_arithmetic.h.
//
// The lanes are four consecutive rows of one panel column: lane i updates
// a = column[c * stride + r + i] with b, the pivot row's element of that
// column (the same in every lane), its row's own factor f = column[r + i]
// and the step's pivot p. Each lane gets the constants that VectorRow
// gives a whole row with that factor, computed in the same operations, and
// takes the certified approximation only where its own row would
// (VectorRow::approximate) with its own range of safe b. The proofs are
// about one element with such constants, so they hold lane by lane. The
// lanes the approximation does not settle take the x87 expression, as in
// the row update; so does every lane of a step whose pivot the vector
// arithmetic does not take, and every lane of an infinite or NaN factor,
// so that the x87 unit stores and flags overflows as the scalar loop does.
#include <immintrin.h>

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "core/avx2_arithmetic.h"
#include "core/extended.h"
#include "core/row_update.h"
#include "core/row_update_internal.h"

namespace {

// For each set of lanes, one bit per lane, its lanes as a vector mask.
constexpr std::array<std::array<int64_t, 4>, 16> kLaneMasks = [] {
  std::array<std::array<int64_t, 4>, 16> masks{};
  for (int lanes = 0; lanes < 16; ++lanes)
    for (int i = 0; i < 4; ++i) masks[lanes][i] = (lanes >> i & 1) ? -1 : 0;
  return masks;
}();

CALC_MATRIX_AVX2 inline __m256d LaneMask(int lanes) {
  return _mm256_castsi256_pd(_mm256_loadu_si256(
      reinterpret_cast<const __m256i*>(kLaneMasks[lanes].data())));
}

// The lanes of `x` that compare with `bound` by `kPredicate`.
template <int kPredicate>
CALC_MATRIX_AVX2 inline __m256d Compare(__m256d x, double bound) {
  return _mm256_cmp_pd(x, _mm256_set1_pd(bound), kPredicate);
}

// The rows of the block of four at column + r that take the step: those in
// range (below end) whose factor is nonzero, -0.0 being a zero (a NaN
// takes the update), other than the pivot row.
CALC_MATRIX_AVX2 inline int StepLanes(__m256d factor, int32_t r, int32_t end,
                                      int32_t pivot_index) {
  const int in_range = end - r >= 4 ? 0xF : (1 << (end - r)) - 1;
  int lanes = in_range & _mm256_movemask_pd(_mm256_cmp_pd(
                             factor, _mm256_setzero_pd(), _CMP_NEQ_UQ));
  if (pivot_index >= r && pivot_index < r + 4)
    lanes &= ~(1 << (pivot_index - r));
  return lanes;
}

// A block of four rows: in `lanes` those that take the step; in
// `approximate` those of them whose row VectorRow lets the approximation
// take (the step's pivot one the vector arithmetic takes, a finite nonzero
// factor, |f| in [2^-900, 2^1000), |f / p| in [2^-960, 2^960]); and in
// `constants` each lane's own, which hold for the lanes of `approximate`:
// -f / p in two parts and the range [b_low, b_high] of safe |b| that
// VectorRow gives a row whose pivot row has any b, each in VectorRow's
// operations with the same rounding.
struct FourRows {
  int lanes = 0, approximate = 0;
  RowConstants constants;
};

CALC_MATRIX_AVX2 inline FourRows RowsAt(const double* column, int32_t r,
                                        int32_t end, int32_t pivot_index,
                                        const PivotStep& step) {
  const __m256d factor = _mm256_load_pd(column + r);
  FourRows rows;
  rows.lanes = StepLanes(factor, r, end, pivot_index);
  if (!step.vector_pivot) return rows;
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d pivot = _mm256_set1_pd(step.pivot);
  const __m256d reciprocal = _mm256_set1_pd(step.reciprocal);
  const __m256d factor_magnitude = _mm256_andnot_pd(sign, factor);
  const __m256d ratio = _mm256_mul_pd(factor, reciprocal);
  const __m256d ratio_magnitude = _mm256_andnot_pd(sign, ratio);
  // The ordered comparisons fail for a NaN; |f| < 2^1000 excludes an
  // infinity.
  const __m256d approximate = _mm256_and_pd(
      _mm256_and_pd(Compare<_CMP_GE_OQ>(factor_magnitude, 0x1p-900),
                    Compare<_CMP_LT_OQ>(factor_magnitude, 0x1p1000)),
      _mm256_and_pd(Compare<_CMP_GE_OQ>(ratio_magnitude, 0x1p-960),
                    Compare<_CMP_LE_OQ>(ratio_magnitude, 0x1p960)));
  rows.approximate = rows.lanes & _mm256_movemask_pd(approximate);
  rows.constants.minus_ratio_high = _mm256_xor_pd(ratio, sign);
  rows.constants.minus_ratio_low = _mm256_xor_pd(
      _mm256_mul_pd(_mm256_fnmadd_pd(ratio, pivot, factor), reciprocal), sign);
  const __m256d inverse_factor =
      _mm256_div_pd(_mm256_set1_pd(1.0), factor_magnitude);
  // VectorRow's comparisons, as maxima and minima, which return the second
  // operand where the first is not beyond it.
  rows.constants.b_low = Bits(_mm256_max_pd(
      _mm256_mul_pd(_mm256_set1_pd(step.least_product), inverse_factor),
      _mm256_set1_pd(0x1p-1074)));
  rows.constants.b_high = Bits(_mm256_min_pd(
      _mm256_mul_pd(_mm256_set1_pd(step.greatest_product), inverse_factor),
      _mm256_set1_pd(DBL_MAX)));
  return rows;
}

// Updates the block of four at `elements`, whose pivot-row element is b in
// every lane, and stores the lanes it settles; the others keep their
// elements. Returns the lanes that take the step and are left. No branch
// depends on the data, so that the loop's blocks overlap. The whole block
// lies within the column's stride, which is a multiple of eight.
CALC_MATRIX_AVX2 inline __attribute__((always_inline)) int UpdateBlock(
    double* elements, __m256d b, const FourRows& rows) {
  const __m256d a = _mm256_load_pd(elements);
  int settled;
  const __m256d result = Approximation<false>(a, b, rows.constants, settled);
  settled &= rows.approximate;
  _mm256_store_pd(elements, _mm256_blendv_pd(a, result, LaneMask(settled)));
  return rows.lanes & ~settled;
}

// The rows are taken in groups of kGroupBlocks blocks of four and the
// columns in runs of up to kRunColumns: the main loop stores the lanes it
// settles and records the lanes left of each block and column; those are
// redone in the x87 unit after the group's run, so that the main loop has
// no branch that depends on the data. The factors are cleared after the
// group's last run.
constexpr int32_t kGroupBlocks = 64;
constexpr int32_t kRunColumns = 16;

CALC_MATRIX_AVX2 void UpdatePanel(double* column, int32_t stride, int32_t width,
                                  int32_t begin, int32_t end,
                                  int32_t pivot_index) {
  // The step's pivot alone: the lanes test their b themselves.
  const PivotStep step = UnsurveyedPivotStep(column[pivot_index]);
  const Extended extended_pivot = ExtendedOf(step.pivot);
  auto elements = [&](int32_t c) {
    return column + static_cast<std::size_t>(c) * stride;
  };
  uint8_t left[kGroupBlocks][kRunColumns];
  for (int32_t group = begin; group < end; group += 4 * kGroupBlocks) {
    const int32_t group_end =
        end - group > 4 * kGroupBlocks ? group + 4 * kGroupBlocks : end;
    for (int32_t first = 1; first <= width; first += kRunColumns) {
      const int32_t last =
          width - first >= kRunColumns ? first + kRunColumns - 1 : width;
      int any_left = 0;
      for (int32_t r = group; r < group_end; r += 4) {
        const FourRows rows = RowsAt(column, r, end, pivot_index, step);
        uint8_t* const block_left = left[(r - group) / 4];
        for (int32_t c = first; c <= last; ++c) {
          const int lanes_left = UpdateBlock(
              elements(c) + r, _mm256_set1_pd(elements(c)[pivot_index]), rows);
          block_left[c - first] = static_cast<uint8_t>(lanes_left);
          any_left |= lanes_left;
        }
      }
      if (any_left == 0) [[likely]]
        continue;
      for (int32_t r = group; r < group_end; r += 4) {
        const uint8_t* const block_left = left[(r - group) / 4];
        for (int32_t c = first; c <= last; ++c) {
          double* const block = elements(c) + r;
          const double b = elements(c)[pivot_index];
          for (unsigned rest = block_left[c - first]; rest != 0;
               rest &= rest - 1) {
            const int i = __builtin_ctz(rest);
            block[i] = UpdatedElement(block[i], ExtendedOf(column[r + i]), b,
                                      extended_pivot);
          }
        }
      }
    }
    for (int32_t r = group; r < group_end; r += 4) {
      const __m256d factor = _mm256_load_pd(column + r);
      _mm256_store_pd(
          column + r,
          _mm256_blendv_pd(factor, _mm256_setzero_pd(),
                           LaneMask(StepLanes(factor, r, end, pivot_index))));
    }
  }
}

}  // namespace

void UpdatePanelAvx2(double* column, int32_t stride, int32_t width,
                     int32_t begin, int32_t end, int32_t pivot_index) {
  UpdatePanel(column, stride, width, begin, end, pivot_index);
}
