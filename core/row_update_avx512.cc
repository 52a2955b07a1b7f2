// The row update in AVX-512 double arithmetic, bit for bit equal to the x87
// expression in row_update.h, on the element arithmetic of
// core/avx512_arithmetic.h (its notation and safe ranges).
//
// Most elements are rounded from an approximation of a - f b / p that is
// certified to round as D does (Approximation); the others take the exact
// method (ExactBlock), or, in a block with only a few of them left, the x87
// expression itself. Lanes outside the safe ranges (any NaN or infinity
// among them) are recomputed afterwards by UpdatedElement, in place, so
// overflows are stored and flagged by the x87 unit exactly as by the plain
// loop. A zero b gives a - (+-0), computed directly.
//
// The few scalar values computed per row (the reciprocal, f / p in two
// parts, the range bounds) only need to be close, with wide margins.
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "core/avx512_arithmetic.h"
#include "core/row_update.h"
#include "core/row_update_internal.h"
#include "core/vector_row.h"

namespace {

// A row is updated in stretches of blocks. The main loop stores the lanes
// it has settled and records, per block, which those are; the lanes left
// (not certified, outside the safe ranges) are redone after each stretch,
// block by block, so that the main loop has no branch that depends on the
// data. A stretch that leaves more than a quarter of its lanes hands the
// rest of the row to the scalar loop: there each lane costs one x87 update,
// where here it costs its share of the vectors and a redo besides.
// With kEveryBSafe, every b is known to be nonzero and within the bounds.
// Without kApproximate, every lane with a nonzero b takes the exact method.
constexpr int32_t kStretch = 2048;
constexpr int32_t kStretchBlocks = kStretch / 8;

// Updates the lanes `lanes` of the block at `element`, whose pivot-row
// elements are b, and stores those it settles; returns them, with every
// lane outside `lanes`.
template <bool kEveryBSafe, bool kApproximate>
CALC_MATRIX_AVX512 inline __attribute__((always_inline)) __mmask8 UpdateBlock(
    double* element, __m512d b, __mmask8 lanes, const RowConstants& constants) {
  const __m512d a = _mm512_maskz_loadu_pd(lanes, element);
  __mmask8 ok = 0;
  __m512d result = a;
  if constexpr (kApproximate)
    result = Approximation(a, b, constants,
                           SafeB<kEveryBSafe>(b, lanes, constants), ok);
  if constexpr (!kEveryBSafe) {
    // b = 0: P and Q are zeros whose signs decide only a - Q for a zero a.
    const __mmask8 zero_b =
        _mm512_mask_cmp_pd_mask(lanes, b, _mm512_setzero_pd(), _CMP_EQ_OQ);
    result = _mm512_mask_sub_round_pd(
        result, zero_b, a,
        Double(_mm512_xor_si512(Bits(b), constants.quotient_sign)), kNearest);
    ok |= zero_b;
  }
  _mm512_mask_storeu_pd(element, ok, result);
  return static_cast<__mmask8>(ok | ~lanes);
}

// Redoes the lanes that the main loop left in the stretch of `blocks`
// blocks from row[start], as `settled` records them; returns how many
// there were. Inlined: called, it costs a few percent of short rows.
template <bool kEveryBSafe, bool kApproximate>
CALC_MATRIX_AVX512 inline __attribute__((always_inline)) int32_t RedoLeftLanes(
    double* row, const double* pivot_row, int32_t start, int32_t blocks,
    const __mmask8* settled, const RowConstants::Scalars& scalars) {
  const RowConstants constants(scalars);
  const Extended factor = ExtendedOf(scalars.factor);
  const Extended pivot = ExtendedOf(scalars.pivot);
  // A block with fewer lanes left costs less in the x87 unit than by a
  // vector of the exact method.
  constexpr int kFewestExactLanes = kApproximate ? 4 : 1;
  int32_t lanes_left = 0;
  auto redo_block = [&](int32_t j, __mmask8 lanes) CALC_MATRIX_AVX512 {
    lanes_left += __builtin_popcount(lanes);
    if (__builtin_popcount(lanes) >= kFewestExactLanes) {
      const __m512d a = _mm512_maskz_loadu_pd(lanes, row + j);
      const __m512d b = _mm512_maskz_loadu_pd(lanes, pivot_row + j);
      const __mmask8 safe = SafeLanes<kEveryBSafe>(a, b, lanes, constants);
      _mm512_mask_storeu_pd(row + j, safe, ExactBlock(a, b, constants, safe));
      lanes &= ~safe;
    }
    for (unsigned rest = lanes; rest != 0; rest &= rest - 1) {
      const int32_t i = j + __builtin_ctz(rest);
      row[i] = UpdatedElement(row[i], factor, pivot_row[i], pivot);
    }
  };
  // The blocks with lanes left, found 32 at a time.
  for (int32_t first = 0; first < blocks; first += 32) {
    const __m256i all_settled = _mm256_cmpeq_epi8(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(settled + first)),
        _mm256_set1_epi8(-1));
    uint32_t left = ~static_cast<uint32_t>(_mm256_movemask_epi8(all_settled));
    if (blocks - first < 32) left &= (uint32_t{1} << (blocks - first)) - 1;
    for (; left != 0; left &= left - 1) {
      const int32_t i = first + __builtin_ctz(left);
      redo_block(start + 8 * i, static_cast<__mmask8>(~settled[i]));
    }
  }
  return lanes_left;
}

// Whether a stretch of `length` elements left so many lanes, more than a
// quarter of them, that the rest of its row is better left to the scalar loop.
template <bool kApproximate>
bool TooManyLeftInStretch(int32_t lanes_left, int32_t length) {
  return kApproximate && 4 * lanes_left > length;
}

// Updates the blocks of the stretch row[start .. end - 1] with
// update_block(j, lanes): the whole blocks first, unrolled kUnroll times,
// then the rest as one masked block. Inlined with a constant full mask,
// the whole blocks need no mask set-up and load without one. Returns the
// number of blocks.
template <int kUnroll, typename BlockUpdate>
CALC_MATRIX_AVX512 inline __attribute__((always_inline)) int32_t UpdateStretch(
    int32_t start, int32_t end, BlockUpdate update_block) {
  static_assert(kUnroll == 2 || kUnroll == 4);
  const int32_t whole_end = start + ((end - start) & ~7);
  // GCC's unroll pragma takes no template argument.
  if constexpr (kUnroll == 4) {
#pragma GCC unroll 4
    for (int32_t j = start; j < whole_end; j += 8) update_block(j, 0xFF);
  } else {
#pragma GCC unroll 2
    for (int32_t j = start; j < whole_end; j += 8) update_block(j, 0xFF);
  }
  int32_t blocks = (whole_end - start) / 8;
  if (whole_end < end) {
    update_block(whole_end,
                 static_cast<__mmask8>((1u << (end - whole_end)) - 1));
    ++blocks;
  }
  return blocks;
}

// Updates the row.
template <bool kEveryBSafe, bool kApproximate>
CALC_MATRIX_AVX512 void UpdateBlocks(double* row, const double* pivot_row,
                                     int32_t count, double factor,
                                     const PivotStep& step,
                                     const RowConstants::Scalars& scalars) {
  // Constants of its own, which the row's stores cannot alias: the loops
  // keep them in registers instead of loading them for every block.
  const RowConstants constants(scalars);
  // Per block the lanes settled, with all lanes beyond the row's end.
  alignas(32) __mmask8 settled[kStretchBlocks];
  for (int32_t start = 0; start < count; start += kStretch) {
    const int32_t end = count - start > kStretch ? start + kStretch : count;
    auto update_block = [&](int32_t j, __mmask8 lanes) CALC_MATRIX_AVX512
        __attribute__((always_inline)) {
      const __m512d b = _mm512_maskz_loadu_pd(lanes, pivot_row + j);
      _store_mask8(
          &settled[(j - start) / 8],
          UpdateBlock<kEveryBSafe, kApproximate>(row + j, b, lanes, constants));
    };
    const int32_t blocks = UpdateStretch<4>(start, end, update_block);
    const int32_t lanes_left = RedoLeftLanes<kEveryBSafe, kApproximate>(
        row, pivot_row, start, blocks, settled, scalars);
    if (TooManyLeftInStretch<kApproximate>(lanes_left, end - start)) {
      UpdateRowScalar(row + end, pivot_row + end, count - end, factor, step);
      return;
    }
  }
}

// Updates two rows by the same step, both with every b safe and the
// approximation, stretch by stretch as UpdateBlocks does one: each block of
// the pivot row is loaded once for both rows, and the fixed cost of a call
// is shared. A row whose stretch leaves too many lanes goes on in the x87
// loop and the other alone.
CALC_MATRIX_AVX512 void UpdatePairBlocks(
    double* row0, double* row1, const double* pivot_row, int32_t count,
    double factor0, double factor1, const PivotStep& step,
    const RowConstants::Scalars& scalars0,
    const RowConstants::Scalars& scalars1) {
  const RowConstants constants0(scalars0), constants1(scalars1);
  alignas(32) __mmask8 settled0[kStretchBlocks];
  alignas(32) __mmask8 settled1[kStretchBlocks];
  for (int32_t start = 0; start < count; start += kStretch) {
    const int32_t end = count - start > kStretch ? start + kStretch : count;
    auto update_block = [&](int32_t j, __mmask8 lanes) CALC_MATRIX_AVX512
        __attribute__((always_inline)) {
      const __m512d b = _mm512_maskz_loadu_pd(lanes, pivot_row + j);
      _store_mask8(&settled0[(j - start) / 8],
                   UpdateBlock<true, true>(row0 + j, b, lanes, constants0));
      _store_mask8(&settled1[(j - start) / 8],
                   UpdateBlock<true, true>(row1 + j, b, lanes, constants1));
    };
    const int32_t blocks = UpdateStretch<2>(start, end, update_block);
    const bool alone0 = TooManyLeftInStretch<true>(
        RedoLeftLanes<true, true>(row0, pivot_row, start, blocks, settled0,
                                  scalars0),
        end - start);
    const bool alone1 = TooManyLeftInStretch<true>(
        RedoLeftLanes<true, true>(row1, pivot_row, start, blocks, settled1,
                                  scalars1),
        end - start);
    if (alone0 || alone1) {
      auto go_on = [&](double* row, double factor, bool alone,
                       const RowConstants::Scalars& scalars) {
        if (alone)
          UpdateRowScalar(row + end, pivot_row + end, count - end, factor,
                          step);
        else
          UpdateBlocks<true, true>(row + end, pivot_row + end, count - end,
                                   factor, step, scalars);
      };
      go_on(row0, factor0, alone0, scalars0);
      go_on(row1, factor1, alone1, scalars1);
      return;
    }
  }
}

// UpdateBlocks with the approximation where `approximate` holds.
template <bool kEveryBSafe>
CALC_MATRIX_AVX512 void UpdateBlocks(bool approximate, double* row,
                                     const double* pivot_row, int32_t count,
                                     double factor, const PivotStep& step,
                                     const RowConstants::Scalars& scalars) {
  (approximate ? UpdateBlocks<kEveryBSafe, true>
               : UpdateBlocks<kEveryBSafe, false>)(row, pivot_row, count,
                                                   factor, step, scalars);
}

// The constants of a row the vector update takes, as scalars.
RowConstants::Scalars ConstantsOf(double factor, const PivotStep& step,
                                  const VectorRow& vector_row) {
  RowConstants::Scalars scalars;
  scalars.factor = factor;
  scalars.pivot = step.pivot;
  scalars.reciprocal = step.reciprocal;
  scalars.quotient_sign =
      (std::bit_cast<int64_t>(factor) ^ std::bit_cast<int64_t>(step.pivot)) &
      kSignBit;
  scalars.minus_ratio_high = vector_row.minus_ratio_high;
  scalars.minus_ratio_low = vector_row.minus_ratio_low;
  // |ph| and |q1| stay within [2^-900, 2^1020) when |f b| lies within the
  // step's [least_product, greatest_product].
  scalars.b_low = vector_row.b_low;
  scalars.b_high = vector_row.b_high;
  return scalars;
}

// Updates the row; with `approximate`, the approximation settles the
// elements it can.
CALC_MATRIX_AVX512 void UpdateRow(double* row, const double* pivot_row,
                                  int32_t count, double factor,
                                  const PivotStep& step,
                                  const VectorRow& vector_row,
                                  bool approximate) {
  // Without the approximation every lane would take the exact method, which
  // costs more than the scalar loop, as would many lanes of unsafe b.
  if (!vector_row.vector || (approximate && vector_row.LeftToX87(count))) {
    UpdateRowScalar(row, pivot_row, count, factor, step);
    return;
  }
  approximate = approximate && vector_row.approximate;
  const RowConstants::Scalars scalars = ConstantsOf(factor, step, vector_row);
  if (vector_row.every_b_safe)
    UpdateBlocks<true>(approximate, row, pivot_row, count, factor, step,
                       scalars);
  else
    UpdateBlocks<false>(approximate, row, pivot_row, count, factor, step,
                        scalars);
}

}  // namespace

void UpdateRowAvx512(double* row, const double* pivot_row, int32_t count,
                     double factor, const PivotStep& step) {
  UpdateRow(row, pivot_row, count, factor, step, VectorRow(factor, step), true);
}

void UpdateRowPairAvx512(double* row0, double* row1, const double* pivot_row,
                         int32_t count, double factor0, double factor1,
                         const PivotStep& step) {
  const VectorRow vector_row0(factor0, step), vector_row1(factor1, step);
  if (vector_row0.Pairable() && vector_row1.Pairable()) {
    UpdatePairBlocks(row0, row1, pivot_row, count, factor0, factor1, step,
                     ConstantsOf(factor0, step, vector_row0),
                     ConstantsOf(factor1, step, vector_row1));
    return;
  }
  UpdateRow(row0, pivot_row, count, factor0, step, vector_row0, true);
  UpdateRow(row1, pivot_row, count, factor1, step, vector_row1, true);
}

void UpdateRowAvx512Exact(double* row, const double* pivot_row, int32_t count,
                          double factor, const PivotStep& step) {
  UpdateRow(row, pivot_row, count, factor, step, VectorRow(factor, step),
            false);
}
