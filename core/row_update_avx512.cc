// The row update in AVX-512 double arithmetic, bit for bit equal to the x87
// expression in row_update.h.
//
// Notation: RN, RZ, RD, RU round to double (nearest-even, toward zero, down,
// up); RN64 rounds to a 64-bit significand. For an element a = row[j],
// b = pivot_row[j], factor f and pivot p the x87 unit computes
//   P = RN64(f * b),  Q = RN64(P / p),  D = RN64(a - Q),  result = RN(D).
// Each 64-bit value is carried here as an exact sum of two doubles, and each
// RN64 is done by rounding the low part to the 64-bit grid of the value's
// binade 2^e, which has spacing 2^(e-63): for |x| < 2^(e-50),
// RN(C + x) - C with C = 1.5 * 2^(e-11) is x rounded to multiples of
// 2^(e-63) with ties to even (the ulp of C is 2^(e-63), C is an even
// multiple of it, and the subtraction is exact). A high part that is a
// multiple of 2^(e-52) is an even multiple of the grid spacing, so rounding
// the low part alone is rounding the sum.
//
// Product. ph = RZ(f * b) stays in the binade of the exact product (RZ never
// rounds up to the next power of two) and pl = f * b - ph is exact by FMA;
// P = ph + grid(pl).
//
// Quotient. With r = RN(1/p), q0 = RN(ph * r) is within 2^-52 relative of
// ph / p; one FMA correction q1 = RN(q0 + RN(ph - q0 p) * r) is then within
// one ulp of ph / p (its error is below half an ulp plus 2^-50 ulp), and
// because of that e2 = ph - q1 p is exact by FMA. So P / p = q1 + L with
// L = (e2 + pl') / p, pl' = grid(pl), |L| < 3 ulp(q1), and ql = RN(RN(e2 +
// pl') * r) equals L within 9 * 2^-53 relative, that is within 2^-37 of the
// 64-bit grid spacing. The binade of q1 is that of P / p, or P / p is
// exactly the power of two above q1 and lies on either grid: pl' >= 0 in
// magnitude, so |P / p| >= |ph / p|, and q1 reaches a power of two only
// when ph / p does (a ratio of doubles below 2^e is at most
// 2^e (1 - 2^-53), which q1 rounds to). Rounding ql to the grid of that
// binade gives RN64(P / p) unless ql lies within that error of a midpoint
// of the grid. P / p is never exactly such a
// midpoint (a midpoint has an odd 65-bit significand; times p's it has at
// least 65 significant bits, more than P has), so near a midpoint m the side
// is decided exactly: the sign of P - p m = e2 + pl' - p (m - q1) is the
// sign of the most significant nonzero component of the nonoverlapping
// expansion that grows from e2, pl' and the two parts of p (m - q1).
//
// Difference. a - Q = s + t - Qlow with (s, t) the exact sum of a and -q1.
// t - Qlow is rounded to odd (of RD and RU, the one with an odd last bit) so
// that the bits lost stay visible as a sticky bit: whenever it is inexact,
// |s| > |q1| / 2 and its last bit lies more than two bits below the 64-bit
// grid of a - Q, and rounding the odd-rounded value to 64 bits rounds a - Q
// correctly. The sum is split exactly again into high = RN(sum) and rest,
// rest rounded to the grid of high's binade, and one IEEE addition of the
// two parts rounds the exact 64-bit value D to double, the same single
// rounding as the x87 store.
// Where high has rounded up to a power of two 2^e the sum lies within
// 2^(e-54) below it, on the coarser grid as on the finer one D is at least
// the midpoint 2^e - 2^(e-54), and the double is 2^e either way.
//
// Safe ranges. The arguments above need every intermediate value normal and
// far from the ends of the double range: |p| in [2^-1000, 2^1000),
// |ph| and |q1| in [2^-900, 2^1020) and |a| below 2^1020. Then no step
// overflows, every FMA remainder and every two-product is exact, and since
// |a - Q| < 2^1021 no result can reach the overflow threshold. Lanes outside
// these ranges (any NaN or infinity among them) are recomputed afterwards
// by UpdatedElement, in place, so overflows are stored and flagged by the
// x87 unit exactly as by the plain loop. A zero b gives a - (+-0), computed
// directly.
//
// Every operation carries its rounding in the instruction (embedded
// rounding), so neither the compiler's contraction of multiply-add pairs
// nor the MXCSR rounding mode can change it, and no SSE flags are raised.
#include <immintrin.h>

#include <cstdint>

#include "core/row_update.h"

// GCC 12's headers build the rounding variants on an undefined register
// value that its own analysis then reports; the value is never read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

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

// 1.5 * 2^(e - 11) for x in the binade 2^e; e is taken as at least -1011,
// where the grid is that of the subnormals, on which every double lies.
CALC_MATRIX_AVX512 inline __m512d GridConstant(__m512i exponent_field) {
  const __m512i clamped =
      _mm512_max_epu64(exponent_field, _mm512_set1_epi64(12 * kOneExponent));
  return Double(_mm512_or_si512(
      _mm512_sub_epi64(clamped, _mm512_set1_epi64(11 * kOneExponent)),
      _mm512_set1_epi64(int64_t{1} << 51)));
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

// Lanes whose magnitude lies in [2^-900, 2^1020).
CALC_MATRIX_AVX512 inline __mmask8 InRange(__mmask8 lanes, __m512d magnitude) {
  const __mmask8 above = _mm512_mask_cmp_pd_mask(
      lanes, magnitude, _mm512_set1_pd(0x1p-900), _CMP_GE_OQ);
  return _mm512_mask_cmp_pd_mask(above, magnitude, _mm512_set1_pd(0x1p1020),
                                 _CMP_LT_OQ);
}

// For the lanes in `lanes`, whose approximate low part `low` of the
// quotient lies near a midpoint of the grid (rounded is its nearest grid
// point, half the half-spacing), the correctly rounded low part: rounded, or
// the grid point on the other side of the midpoint when P / p lies beyond
// it. high and remainder are q1 and e2; product_low is pl'.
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

// The updated values of eight elements; `ok` receives the lanes of `lanes`
// whose values are exact here, the others are left to the x87 unit.
CALC_MATRIX_AVX512 inline __m512d UpdateBlock(__m512d a, __m512d b, __m512d f,
                                              __m512d p, __m512d r,
                                              __mmask8 lanes, __mmask8& ok) {
  // P = ph + product_low.
  const __m512d ph = _mm512_mul_round_pd(f, b, kTowardZero);
  const __m512d pl = _mm512_fmsub_round_pd(f, b, ph, kNearest);
  const __m512d product_low = RoundToGrid(pl, GridConstant(ExponentField(ph)));

  // Q = q1 + quotient_low.
  const __m512d q0 = Mul(ph, r);
  const __m512d q1 = MulAdd(MulSubFrom(ph, q0, p), r, q0);
  const __m512d remainder = MulSubFrom(ph, q1, p);
  const __m512d low = Mul(Add(remainder, product_low), r);
  const __m512i quotient_exponent = ExponentField(q1);
  __m512d quotient_low = RoundToGrid(low, GridConstant(quotient_exponent));
  // Half the grid spacing, 2^(e-64), and the window around its midpoints,
  // 2^(e-100), wider than the error of low.
  const __m512d half = Double(_mm512_sub_epi64(
      quotient_exponent, _mm512_set1_epi64(64 * kOneExponent)));
  const __m512d window = Double(_mm512_sub_epi64(
      quotient_exponent, _mm512_set1_epi64(100 * kOneExponent)));

  const __m512d zero = _mm512_setzero_pd();
  const __mmask8 zero_b = _mm512_mask_cmp_pd_mask(lanes, b, zero, _CMP_EQ_OQ);
  __mmask8 exact = InRange(lanes & ~zero_b, Abs(ph));
  exact = InRange(exact, Abs(q1));
  exact = _mm512_mask_cmp_pd_mask(exact, Abs(a), _mm512_set1_pd(0x1p1020),
                                  _CMP_LT_OQ);

  const __m512d distance = Sub(half, Abs(Sub(low, quotient_low)));
  const __mmask8 near =
      _mm512_mask_cmp_pd_mask(exact, distance, window, _CMP_LE_OQ);
  if (near != 0) [[unlikely]]
    quotient_low = DecideNearMidpoint(near, quotient_low, low, half, remainder,
                                      product_low, p);

  // D = RN64(a - q1 - quotient_low).
  __m512d s, t;
  TwoSum(a, -q1, s, t);
  const __m512d down = _mm512_sub_round_pd(t, quotient_low, kDown);
  const __m512d up = _mm512_sub_round_pd(t, quotient_low, kUp);
  const __mmask8 up_is_odd =
      _mm512_test_epi64_mask(Bits(up), _mm512_set1_epi64(1));
  const __m512d tail = _mm512_mask_blend_pd(up_is_odd, down, up);
  __m512d high, rest;
  TwoSum(s, tail, high, rest);
  __m512d result =
      Add(high, RoundToGrid(rest, GridConstant(ExponentField(high))));

  // b = 0: P and Q are zeros whose signs decide only a - Q for a zero a.
  result =
      _mm512_mask_sub_round_pd(result, zero_b, a, Mul(Mul(f, b), r), kNearest);
  ok = exact | zero_b;
  return result;
}

}  // namespace

CALC_MATRIX_AVX512 void UpdateRowAvx512(double* row, const double* pivot_row,
                                        int32_t count, double factor,
                                        const PivotStep& step) {
  const double pivot_magnitude = step.pivot < 0 ? -step.pivot : step.pivot;
  const double factor_magnitude = factor < 0 ? -factor : factor;
  if (!(pivot_magnitude >= 0x1p-1000 && pivot_magnitude < 0x1p1000 &&
        factor_magnitude <= 0x1.fffffffffffffp1023)) {
    UpdateRowX87(row, pivot_row, count, factor, step);
    return;
  }
  const __m512d f = _mm512_set1_pd(factor);
  const __m512d p = _mm512_set1_pd(step.pivot);
  const __m512d r = _mm512_set1_pd(step.reciprocal);
  const long double x87_factor = factor;
  const long double x87_pivot = step.pivot;
  for (int32_t j = 0; j < count; j += 8) {
    const int32_t left = count - j;
    const __mmask8 lanes =
        left >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << left) - 1);
    const __m512d a = _mm512_maskz_loadu_pd(lanes, row + j);
    const __m512d b = _mm512_maskz_loadu_pd(lanes, pivot_row + j);
    __mmask8 ok;
    const __m512d result = UpdateBlock(a, b, f, p, r, lanes, ok);
    _mm512_mask_storeu_pd(row + j, ok, result);
    for (unsigned rest = lanes & ~ok; rest != 0; rest &= rest - 1) {
      const int32_t i = j + __builtin_ctz(rest);
      row[i] = UpdatedElement(row[i], x87_factor, pivot_row[i], x87_pivot);
    }
  }
}
