// The AVX-512 row update and its choice by row length exactly as they stood
// before the update was reworked for speed, kept unchanged as the
// benchmarks' "before" reference. Same algorithm and proof as
// core/row_update_avx512.cc at that time; identical bits on every finite
// input (a NaN element could come out finite, which the current update
// corrects).
#include "bench/row_update_before.h"

#include <immintrin.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/row_update.h"

// GCC 12's headers build the rounding variants on an undefined register
// value that its own analysis then reports; the value is never read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define CALC_MATRIX_AVX512 __attribute__((target("avx512f,avx512dq")))

namespace {

constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
constexpr int kTowardZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
constexpr int kUp = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;

constexpr int64_t kExponentField = 0x7FF0000000000000;
constexpr int64_t kSignBit = INT64_MIN;
constexpr int64_t kOneExponent = int64_t{1} << 52;

CALC_MATRIX_AVX512 inline __m512d Add(__m512d x, __m512d y) {
  return _mm512_add_round_pd(x, y, kNearest);
}
CALC_MATRIX_AVX512 inline __m512d Sub(__m512d x, __m512d y) {
  return _mm512_sub_round_pd(x, y, kNearest);
}
CALC_MATRIX_AVX512 inline __m512d Mul(__m512d x, __m512d y) {
  return _mm512_mul_round_pd(x, y, kNearest);
}
// RN(z - x * y).
CALC_MATRIX_AVX512 inline __m512d MulSubFrom(__m512d z, __m512d x, __m512d y) {
  return _mm512_fnmadd_round_pd(x, y, z, kNearest);
}
// RN(x * y + z).
CALC_MATRIX_AVX512 inline __m512d MulAdd(__m512d x, __m512d y, __m512d z) {
  return _mm512_fmadd_round_pd(x, y, z, kNearest);
}

CALC_MATRIX_AVX512 inline __m512i Bits(__m512d x) {
  return _mm512_castpd_si512(x);
}
CALC_MATRIX_AVX512 inline __m512d Double(__m512i x) {
  return _mm512_castsi512_pd(x);
}
CALC_MATRIX_AVX512 inline __m512d Abs(__m512d x) {
  return Double(_mm512_andnot_si512(_mm512_set1_epi64(kSignBit), Bits(x)));
}

// The exponent field of x alone, sign and significand cleared.
CALC_MATRIX_AVX512 inline __m512i ExponentField(__m512d x) {
  return _mm512_and_si512(Bits(x), _mm512_set1_epi64(kExponentField));
}

// 1.5 * 2^(e - 11) for x in the binade 2^e, e >= -1011.
CALC_MATRIX_AVX512 inline __m512d GridConstant(__m512d x) {
  // (x & exponent field) | the 0.5 significand bit, in one instruction.
  const __m512i field_and_half =
      _mm512_ternarylogic_epi64(Bits(x), _mm512_set1_epi64(kExponentField),
                                _mm512_set1_epi64(int64_t{1} << 51), 0xEA);
  return Double(
      _mm512_sub_epi64(field_and_half, _mm512_set1_epi64(11 * kOneExponent)));
}

// x rounded to the multiples of the ulp of `grid`, ties to even.
CALC_MATRIX_AVX512 inline __m512d RoundToGrid(__m512d x, __m512d grid) {
  return Sub(Add(grid, x), grid);
}

// sum + error == x + y exactly.
CALC_MATRIX_AVX512 inline void TwoSum(__m512d x, __m512d y, __m512d& sum,
                                      __m512d& error) {
  sum = Add(x, y);
  const __m512d y_part = Sub(sum, x);
  const __m512d x_part = Sub(sum, y_part);
  error = Add(Sub(x, x_part), Sub(y, y_part));
}

// sum + error == x + y exactly, provided |x| >= |y|, x == 0 or x + y is
// exact.
CALC_MATRIX_AVX512 inline void FastTwoSum(__m512d x, __m512d y, __m512d& sum,
                                          __m512d& error) {
  sum = Add(x, y);
  error = Sub(y, Sub(sum, x));
}

// For the lanes in `lanes`, whose approximate low part `low` of the
// quotient lies near a midpoint of the grid (rounded is its nearest grid
// point, half the half-spacing), the correctly rounded low part: rounded, or
// the grid point on the other side of the midpoint when P / p lies beyond
// it. remainder is e2, product_low is pl'.
CALC_MATRIX_AVX512 __m512d DecideNearMidpoint(__mmask8 lanes, __m512d rounded,
                                              __m512d low, __m512d half,
                                              __m512d remainder,
                                              __m512d product_low,
                                              __m512d pivot) {
  // The midpoint m - q1 on the side of low, exactly: a multiple of half.
  const __m512d to_midpoint = Double(_mm512_or_si512(
      Bits(half),
      _mm512_and_si512(Bits(Sub(low, rounded)), _mm512_set1_epi64(kSignBit))));
  const __m512d midpoint = Add(rounded, to_midpoint);
  // p * (m - q1) = u + v exactly.
  const __m512d u = Mul(pivot, midpoint);
  const __m512d v = _mm512_fmsub_round_pd(pivot, midpoint, u, kNearest);
  // Grow the expansion e2, pl', -u, -v, components by increasing magnitude.
  __m512d g0, g1, h0, h1, h2, k0, k1, k2, k3;
  TwoSum(product_low, remainder, g1, g0);  // [g0, g1]
  __m512d t;
  TwoSum(-u, g0, t, h0);
  TwoSum(t, g1, h2, h1);  // [h0, h1, h2]
  TwoSum(-v, h0, t, k0);
  TwoSum(t, h1, t, k1);
  TwoSum(t, h2, k3, k2);  // [k0, k1, k2, k3]
  // The sign of the sum is that of its largest nonzero component; the sum
  // itself is never zero.
  const __m512d zero = _mm512_setzero_pd();
  __m512d leading = k0;
  leading = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(k1, zero, _CMP_NEQ_OQ),
                                 leading, k1);
  leading = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(k2, zero, _CMP_NEQ_OQ),
                                 leading, k2);
  leading = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(k3, zero, _CMP_NEQ_OQ),
                                 leading, k3);
  // P / p - m has the sign of (P - p m) * p. It lies beyond the midpoint,
  // seen from `rounded`, when that sign is the sign of to_midpoint.
  const __m512i sign_product = _mm512_xor_si512(
      _mm512_xor_si512(Bits(leading), Bits(pivot)), Bits(to_midpoint));
  const __mmask8 beyond = _mm512_mask_cmp_epi64_mask(
      lanes, sign_product, _mm512_setzero_si512(), _MM_CMPINT_NLT);
  return _mm512_mask_add_round_pd(rounded, beyond, midpoint, to_midpoint,
                                  kNearest);
}

// What one row's update shares among its blocks.
struct RowConstants {
  __m512d factor, pivot, reciprocal;
  // -(gh + gl) = -factor / pivot to about 2^-100, for the approximation.
  __m512d minus_ratio_high, minus_ratio_low;
  // The sign of factor / pivot, for products with a zero.
  __m512i quotient_sign;
  // The magnitudes of b for which ph and q1 lie in their safe ranges.
  __m512d b_low, b_high;
};

// The updated values of eight elements by the exact method, for the lanes
// in the safe ranges with a nonzero b.
CALC_MATRIX_AVX512 __m512d ExactBlock(__m512d a, __m512d b,
                                      const RowConstants& row, __mmask8 exact) {
  const __m512d f = row.factor, p = row.pivot, r = row.reciprocal;
  // P = ph + product_low.
  const __m512d ph = _mm512_mul_round_pd(f, b, kTowardZero);
  const __m512d pl = _mm512_fmsub_round_pd(f, b, ph, kNearest);
  const __m512d product_low = RoundToGrid(pl, GridConstant(ph));

  // Q = q1 + quotient_low.
  const __m512d q0 = Mul(ph, r);
  const __m512d q1 = MulAdd(MulSubFrom(ph, q0, p), r, q0);
  const __m512d remainder = MulSubFrom(ph, q1, p);
  const __m512d low = Mul(Add(remainder, product_low), r);
  __m512d quotient_low = RoundToGrid(low, GridConstant(q1));
  // low lies near a midpoint when its distance from its grid point is at
  // least half the spacing, 2^(e-64), less 2^(e-101), more than the error
  // of low: that is, 2^(e-65) (2 - 2^-36), a fraction field of 36 ones.
  const __m512i quotient_exponent = ExponentField(q1);
  const __m512i near_threshold = _mm512_or_si512(
      _mm512_sub_epi64(quotient_exponent, _mm512_set1_epi64(65 * kOneExponent)),
      _mm512_set1_epi64(0x000FFFFFFFFF0000));
  const __m512i offset = _mm512_andnot_si512(_mm512_set1_epi64(kSignBit),
                                             Bits(Sub(low, quotient_low)));

  const __mmask8 near =
      _mm512_mask_cmp_epu64_mask(exact, offset, near_threshold, _MM_CMPINT_NLT);
  if (near != 0) [[unlikely]] {
    const __m512d half = Double(_mm512_sub_epi64(
        quotient_exponent, _mm512_set1_epi64(64 * kOneExponent)));
    quotient_low = DecideNearMidpoint(near, quotient_low, low, half, remainder,
                                      product_low, p);
  }

  // D = RN64(a - q1 - quotient_low).
  __m512d s, t;
  TwoSum(a, -q1, s, t);
  const __m512d down = _mm512_sub_round_pd(t, quotient_low, kDown);
  const __m512d up = _mm512_sub_round_pd(t, quotient_low, kUp);
  const __mmask8 up_is_odd =
      _mm512_test_epi64_mask(Bits(up), _mm512_set1_epi64(1));
  const __m512d tail = _mm512_mask_blend_pd(up_is_odd, down, up);
  __m512d high, rest;
  FastTwoSum(s, tail, high, rest);
  return Add(high, RoundToGrid(rest, GridConstant(high)));
}

// The lanes of `lanes` whose b is nonzero and keeps the products and
// quotients in their safe ranges; with kSafeB every b is known to.
template <bool kSafeB>
CALC_MATRIX_AVX512 inline __mmask8 SafeB(__m512d b, __mmask8 lanes,
                                         const RowConstants& row) {
  if constexpr (kSafeB) return lanes;
  const __m512d b_magnitude = Abs(b);
  const __mmask8 nonzero =
      _mm512_mask_cmp_pd_mask(lanes, b, _mm512_setzero_pd(), _CMP_NEQ_UQ);
  const __mmask8 above_low =
      _mm512_mask_cmp_pd_mask(nonzero, b_magnitude, row.b_low, _CMP_GE_OQ);
  return _mm512_mask_cmp_pd_mask(above_low, b_magnitude, row.b_high,
                                 _CMP_LE_OQ);
}

// The lanes the exact method handles: a safe b and |a| < 2^1020.
template <bool kSafeB>
CALC_MATRIX_AVX512 inline __mmask8 SafeLanes(__m512d a, __m512d b,
                                             __mmask8 lanes,
                                             const RowConstants& row) {
  return _mm512_mask_cmp_pd_mask(SafeB<kSafeB>(b, lanes, row), Abs(a),
                                 _mm512_set1_pd(0x1p1020), _CMP_LT_OQ);
}

// The result rounded from an approximation of a - f b / p, and in
// `certified` the lanes of `candidates` (lanes with a safe b) for which that
// is proven to be the x87 result.
//
// With -(gh + gl) the row's -f / p to 2^-100, -(qh + ql) = b (-gh) + b (-gl)
// is q = f b / p to 2^-99 (qh + qe = b gh exactly by FMA), (s, t) is the
// exact sum of a and -qh (the larger magnitude first, so that two
// operations give the error), and y = s + RN(t - ql) lies within 2^-98 M
// of Y = a - q, M = max(|a|, |q|).
//
// Each RN64 is off by at most 2^-64 of the value it rounds, so the x87
// value D lies within 2^-64 (2 |q| + |Y|) (1 + 2^-60) of Y: P / p is off q
// by 2^-64 |q|, Q off P / p by 2^-64 |P / p|, D off a - Q by 2^-64 |a - Q|.
// With m = max(|s|, |qh|): |q| <= |qh| (1 + 2^-50), |Y| <= |s| + |t| + |ql|
// + 2^-98 M <= |s| + 2^-49 m and M <= 3.01 m, so D and Y both lie within
// 3.0001 * 2^-64 m of y. The window W = 3.125 * 2^-64 m exceeds that, and
// the roundings of y_low -+ W (one fused operation each) move the ends by
// less than 2^-101 m. So if rounding to double gives the same at the two
// ends y - W and y + W, it gives that at D too, and that is the x87 result.
// Only lanes with m < 2^1018 are certified: then |a| <= |s| + |t| + |qh|
// stays below 2^1020 and |y| below 2^1021, far from overflow, and a safe b
// keeps m at least 2^-901, so W is normal. An infinite or NaN a never
// passes: its ends are NaN. Rounding is monotonic, so the two ends decide;
// a zero, a subnormal or a power of two needs no special case. The window
// follows the size of the operands and of the result rather than the
// binade of the larger operand, which keeps it small where a - q cancels,
// where the result's own spacing is finest.
CALC_MATRIX_AVX512 inline __m512d Approximation(__m512d a, __m512d b,
                                                const RowConstants& row,
                                                __mmask8 candidates,
                                                __mmask8& certified) {
  const __m512d minus_qh = Mul(b, row.minus_ratio_high);
  const __m512d minus_qe =
      _mm512_fmsub_round_pd(b, row.minus_ratio_high, minus_qh, kNearest);
  const __m512d minus_ql = MulAdd(b, row.minus_ratio_low, minus_qe);
  // Range selections keeping the selected operand's sign. Of two equal
  // magnitudes the greater is taken from the first operand and the lesser
  // from the second, so the two are always the pair.
  constexpr int kGreaterMagnitude = 0x7, kLesserMagnitude = 0x6,
                kGreaterAbsolute = 0xB;
  __m512d s, t;
  FastTwoSum(_mm512_range_pd(a, minus_qh, kGreaterMagnitude),
             _mm512_range_pd(a, minus_qh, kLesserMagnitude), s, t);
  const __m512d y_low = Add(t, minus_ql);
  const __m512d m = _mm512_range_pd(s, minus_qh, kGreaterAbsolute);
  const __m512d window = _mm512_set1_pd(0x1.9p-63);
  const __m512d below =
      Add(s, _mm512_fnmadd_round_pd(m, window, y_low, kNearest));
  const __m512d above =
      Add(s, _mm512_fmadd_round_pd(m, window, y_low, kNearest));
  const __mmask8 in_range = _mm512_mask_cmp_pd_mask(
      candidates, m, _mm512_set1_pd(0x1p1018), _CMP_LT_OQ);
  certified = _mm512_mask_cmp_pd_mask(in_range, below, above, _CMP_EQ_OQ);
  // Where the two ends agree, they are the rounding of y itself.
  return below;
}

// Updates the row in stretches of blocks. The main loop stores the lanes it
// has settled and records, per block, which those are; the lanes left (not
// certified, outside the safe ranges) are redone after each stretch, block
// by block, so that the main loop has no branch that depends on the data.
// With kSafeB, every b is known to be nonzero and within the bounds.
// Without kApproximate, every lane with a nonzero b takes the exact method.
template <bool kSafeB, bool kApproximate>
CALC_MATRIX_AVX512 void UpdateStretches(double* row, const double* pivot_row,
                                        int32_t count, double factor,
                                        const PivotStep& step,
                                        const RowConstants& constants) {
  const long double x87_factor = factor;
  const long double x87_pivot = step.pivot;
  constexpr int32_t kStretch = 2048;
  constexpr int32_t kBlocks = kStretch / 8;
  // Per block the lanes settled, with all lanes beyond the row's end.
  alignas(32) __mmask8 settled[kBlocks];
  // A block with fewer lanes left costs less in the x87 unit than by a
  // vector of the exact method.
  constexpr int kFewestExactLanes = kApproximate ? 4 : 1;
  auto redo_block = [&](int32_t j, __mmask8 lanes) CALC_MATRIX_AVX512 {
    if (__builtin_popcount(lanes) >= kFewestExactLanes) {
      const __m512d a = _mm512_maskz_loadu_pd(lanes, row + j);
      const __m512d b = _mm512_maskz_loadu_pd(lanes, pivot_row + j);
      const __mmask8 safe = SafeLanes<kSafeB>(a, b, lanes, constants);
      _mm512_mask_storeu_pd(row + j, safe, ExactBlock(a, b, constants, safe));
      lanes &= ~safe;
    }
    for (unsigned rest = lanes; rest != 0; rest &= rest - 1) {
      const int32_t i = j + __builtin_ctz(rest);
      row[i] = UpdatedElement(row[i], x87_factor, pivot_row[i], x87_pivot);
    }
  };
  for (int32_t start = 0; start < count; start += kStretch) {
    const int32_t end = count - start > kStretch ? start + kStretch : count;
    // Whole blocks first, then the rest of the stretch as one masked block.
    // Inlined with a constant full mask, the whole blocks need no mask
    // set-up and load without one.
    auto update_block = [&](int32_t j, __mmask8 lanes) CALC_MATRIX_AVX512
        __attribute__((always_inline)) {
      const __m512d a = _mm512_maskz_loadu_pd(lanes, row + j);
      const __m512d b = _mm512_maskz_loadu_pd(lanes, pivot_row + j);
      __mmask8 ok = 0;
      __m512d result = a;
      if constexpr (kApproximate)
        result = Approximation(a, b, constants,
                               SafeB<kSafeB>(b, lanes, constants), ok);
      if constexpr (!kSafeB) {
        // b = 0: P and Q are zeros whose signs decide only a - Q for a
        // zero a.
        const __mmask8 zero_b =
            _mm512_mask_cmp_pd_mask(lanes, b, _mm512_setzero_pd(), _CMP_EQ_OQ);
        result = _mm512_mask_sub_round_pd(
            result, zero_b, a,
            Double(_mm512_xor_si512(Bits(b), constants.quotient_sign)),
            kNearest);
        ok |= zero_b;
      }
      _mm512_mask_storeu_pd(row + j, ok, result);
      _store_mask8(&settled[(j - start) / 8], ok | ~lanes);
    };
    const int32_t whole_end = start + ((end - start) & ~7);
    for (int32_t j = start; j < whole_end; j += 8) update_block(j, 0xFF);
    int32_t blocks = (whole_end - start) / 8;
    if (whole_end < end) {
      update_block(whole_end,
                   static_cast<__mmask8>((1u << (end - whole_end)) - 1));
      ++blocks;
    }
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
  }
}

// UpdateStretches with the approximation where `approximate` holds.
template <bool kSafeB>
CALC_MATRIX_AVX512 void UpdateStretches(bool approximate, double* row,
                                        const double* pivot_row, int32_t count,
                                        double factor, const PivotStep& step,
                                        const RowConstants& constants) {
  (approximate ? UpdateStretches<kSafeB, true>
               : UpdateStretches<kSafeB, false>)(row, pivot_row, count, factor,
                                                 step, constants);
}

// Updates the row; with `approximate`, the approximation settles the
// elements it can.
CALC_MATRIX_AVX512 void UpdateRow(double* row, const double* pivot_row,
                                  int32_t count, double factor,
                                  const PivotStep& step, bool approximate) {
  const double factor_magnitude = std::fabs(factor);
  if (!(step.vector_pivot && factor_magnitude <= DBL_MAX)) {
    UpdateRowX87(row, pivot_row, count, factor, step);
    return;
  }
  RowConstants constants;
  constants.factor = _mm512_set1_pd(factor);
  constants.pivot = _mm512_set1_pd(step.pivot);
  constants.reciprocal = _mm512_set1_pd(step.reciprocal);
  constants.quotient_sign = _mm512_set1_epi64(
      (std::bit_cast<int64_t>(factor) ^ std::bit_cast<int64_t>(step.pivot)) &
      kSignBit);
  // gh = RN(f r) is f / p to 2^-51, gl = RN(RN(f - gh p) r) the rest to
  // 2^-100 of f / p (for |f| >= 2^-900 the remainder has no underflow, and
  // gl stays normal); far more than the approximation needs.
  const double ratio = factor * step.reciprocal;
  const double ratio_low =
      std::fma(-ratio, step.pivot, factor) * step.reciprocal;
  approximate = approximate && factor_magnitude >= 0x1p-900 &&
                factor_magnitude < 0x1p1000 && std::fabs(ratio) >= 0x1p-960 &&
                std::fabs(ratio) <= 0x1p960;
  constants.minus_ratio_high = _mm512_set1_pd(-ratio);
  constants.minus_ratio_low = _mm512_set1_pd(-ratio_low);

  // |ph| and |q1| stay within [2^-900, 2^1020) when |f b| lies within the
  // step's [least_product, greatest_product], which leave a factor of two
  // for the roundings of ph, q1 and of the tests themselves. When every b
  // of the pivot row is nonzero and its extremes pass (each product below
  // rounded once, 2^-53 relative; an underflow or a zero factor fails the
  // first test, an overflow the second), only a needs testing.
  if (!step.has_zero &&
      step.least_magnitude * factor_magnitude >= step.least_product &&
      step.greatest_magnitude * factor_magnitude <= step.greatest_product) {
    UpdateStretches<true>(approximate, row, pivot_row, count, factor, step,
                          constants);
    return;
  }
  // Otherwise each b is tested against the same bounds divided by |f|. A
  // zero factor leaves no b, an infinite bound none beyond it.
  const double inverse_factor = 1.0 / factor_magnitude;
  constants.b_low = _mm512_set1_pd(step.least_product * inverse_factor);
  constants.b_high = _mm512_set1_pd(
      std::fmin(DBL_MAX, step.greatest_product * inverse_factor));
  UpdateStretches<false>(approximate, row, pivot_row, count, factor, step,
                         constants);
}

}  // namespace

namespace bench {

void UpdateRowAvx512Before(double* row, const double* pivot_row, int32_t count,
                           double factor, const PivotStep& step) {
  UpdateRow(row, pivot_row, count, factor, step, true);
}

void UpdateRowByLengthBefore(double* row, const double* pivot_row,
                             int32_t count, double factor,
                             const PivotStep& step) {
  constexpr int32_t kShortestVectorRow = 32;
  (count < kShortestVectorRow ? UpdateRowX87 : UpdateRowAvx512Before)(
      row, pivot_row, count, factor, step);
}

}  // namespace bench
