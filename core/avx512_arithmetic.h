// The element arithmetic of the AVX-512 updates, eight lanes at a time, bit
// for bit equal to the x87 expression in row_update.h: the certified
// approximation, the exact method and the tests of their safe ranges.
// Shared by the row update (core/row_update_avx512.cc) and the panel update
// (core/panel_update_avx512.cc), and included by those alone: every function
// here is compiled for AVX-512F and DQ (CALC_MATRIX_AVX512), and inline.
//
// Notation: RN, RZ, RD, RU round to double (nearest-even, toward zero, down,
// up); RN64 rounds to a 64-bit significand. For an element a = row[j],
// b = pivot_row[j], factor f and pivot p the x87 unit computes
//   P = RN64(f * b),  Q = RN64(P / p),  D = RN64(a - Q),  result = RN(D).
//
// Each lane is one such element update, with the constants RowConstants
// holds for it: the row update gives all eight lanes those of one row, the
// panel update each lane those of its own row. Every argument below, and
// every proof in core/proofs/ that it names, is about one element, so it
// holds lane by lane wherever each lane's own preconditions hold.
//
// Safe ranges. Both methods need every intermediate value normal and far
// from the ends of the double range: |p| in [2^-1000, 2^1000), |ph| and
// |q1| (and the approximation's |qh|) in [2^-900, 2^1020), which a safe b
// gives (core/proofs/vector_row_safe_b.g and the scripts it names), and |a|
// below 2^1020. Then no step overflows, every FMA remainder and every
// two-product is exact, and since |a - Q| < 2^1021 no result can reach the
// overflow threshold. Lanes outside these ranges (any NaN or infinity among
// them) are left to the callers, which take them to the x87 unit.
//
// Every vector operation carries its rounding in the instruction (embedded
// rounding), so neither the compiler's contraction of multiply-add pairs
// nor the MXCSR rounding mode can change it, and no SSE flags are raised.
#ifndef CALC_MATRIX_CORE_AVX512_ARITHMETIC_H_
#define CALC_MATRIX_CORE_AVX512_ARITHMETIC_H_

#include <immintrin.h>

#include <bit>
#include <cstdint>

// GCC 12's headers build the rounding variants on an undefined register
// value that its own analysis then reports; the value is never read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define CALC_MATRIX_AVX512 __attribute__((target("avx512f,avx512dq")))

// In each including file's own unnamed namespace: with internal linkage the
// compiler knows which registers the out-of-line ExactBlock leaves intact
// and need not spill the loops' constants around its calls.
namespace {

inline constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
inline constexpr int kTowardZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
inline constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
inline constexpr int kUp = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;

// The half-width of the approximation's window, in units of the operand of
// greater magnitude (4.0625 * 2^-64): proven in
// core/proofs/row_update_avx512_window.g.
inline constexpr double kWindow = 0x1.04p-62;
// The least distance of the quotient's low part from its grid point, in
// units of the binade of q1, at which ExactBlock decides the side of the
// midpoint exactly: half the spacing, 2^-64, less 2^-101 (2^-65 (2 - 2^-36),
// a fraction field of 36 ones), which exceeds the low part's error:
// proven in core/proofs/row_update_avx512_exact_quotient.g.
inline constexpr double kNearThreshold = 0x1.fffffffffp-65;

inline constexpr int64_t kExponentField = 0x7FF0000000000000;
inline constexpr int64_t kSignBit = INT64_MIN;
inline constexpr int64_t kOneExponent = int64_t{1} << 52;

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
CALC_MATRIX_AVX512 inline __m512d DecideNearMidpoint(
    __mmask8 lanes, __m512d rounded, __m512d low, __m512d half,
    __m512d remainder, __m512d product_low, __m512d pivot) {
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

// What one row's update shares among its blocks, the same in every lane;
// or, built lane by lane, what each lane's own row gives it.
struct RowConstants {
  // The same values as scalars, which a row's set-up computes: each update
  // broadcasts them where it uses them, with no vector passed through
  // memory.
  struct Scalars {
    double factor, pivot, reciprocal;
    double minus_ratio_high, minus_ratio_low;
    int64_t quotient_sign;
    double b_low = 0.0, b_high = 0.0;
  };
  CALC_MATRIX_AVX512 explicit RowConstants(const Scalars& scalars)
      : factor(_mm512_set1_pd(scalars.factor)),
        pivot(_mm512_set1_pd(scalars.pivot)),
        reciprocal(_mm512_set1_pd(scalars.reciprocal)),
        minus_ratio_high(_mm512_set1_pd(scalars.minus_ratio_high)),
        minus_ratio_low(_mm512_set1_pd(scalars.minus_ratio_low)),
        quotient_sign(_mm512_set1_epi64(scalars.quotient_sign)),
        b_low(_mm512_set1_pd(scalars.b_low)),
        b_high(_mm512_set1_pd(scalars.b_high)) {}
  // Each lane's own constants, in the order of the fields below.
  CALC_MATRIX_AVX512 RowConstants(__m512d factor, __m512d pivot,
                                  __m512d reciprocal, __m512d minus_ratio_high,
                                  __m512d minus_ratio_low,
                                  __m512i quotient_sign, __m512d b_low,
                                  __m512d b_high)
      : factor(factor),
        pivot(pivot),
        reciprocal(reciprocal),
        minus_ratio_high(minus_ratio_high),
        minus_ratio_low(minus_ratio_low),
        quotient_sign(quotient_sign),
        b_low(b_low),
        b_high(b_high) {}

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
//
// Each 64-bit value is carried as an exact sum of two doubles, and each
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
// Quotient. With r = RN(1/p), q0 = RN(ph * r) and one FMA correction
// q1 = RN(q0 + RN(ph - q0 p) * r) lies within (1/2 + 2^-50) ulp(q1) of
// ph / p, so e2 = ph - q1 p is exact by FMA, and P / p = q1 + L with
// L = (e2 + pl') / p, pl' = grid(pl). The low part low = RN(RN(e2 + pl') r)
// lies within 2^(e-101.9) of L, q1 in the binade 2^e
// (core/proofs/row_update_avx512_exact_quotient.g). The binade of q1 is
// that of P / p, or P / p is exactly the power of two above q1 and lies on
// either grid: pl' >= 0 in magnitude, so |P / p| >= |ph / p|, and q1
// reaches a power of two only when ph / p does (a ratio of doubles below
// 2^e is at most 2^e (1 - 2^-53), which q1 rounds to). Rounding low to the
// grid of that binade gives RN64(P / p) whenever low lies more than
// 2^(e-101) from every midpoint of the grid (kNearThreshold): L then lies
// on the same side of the midpoint. P / p is never exactly such a midpoint
// (a midpoint has an odd 65-bit significand; times p's it has at least 65
// significant bits, more than P has), so near a midpoint m the side is
// decided exactly (DecideNearMidpoint): the sign of P - p m = e2 + pl' -
// p (m - q1) is the sign of the most significant nonzero component of the
// nonoverlapping expansion that grows from e2, pl' and the two parts of
// p (m - q1).
//
// Difference. a - Q = s + t - Qlow with (s, t) the exact sum of a and -q1.
// t - Qlow is rounded to odd (of RD and RU, the one with an odd last bit) so
// that the bits lost stay visible as a sticky bit: whenever it is inexact,
// |s| > |q1| / 2 and its last bit lies more than two bits below the 64-bit
// grid of a - Q, and rounding the odd-rounded value to 64 bits rounds a - Q
// correctly. The sum is split exactly again into high = RN(sum) and rest,
// rest rounded to the grid of high's binade, and one IEEE addition of the
// two parts rounds the exact 64-bit value D to double, the same single
// rounding as the x87 store. Where high has rounded up to a power of two
// 2^e the sum lies within 2^(e-54) below it, on the coarser grid as on the
// finer one D is at least the midpoint 2^e - 2^(e-54), and the double is
// 2^e either way.
//
// Out of line: few lanes take it, and inlined in every loop that may call
// it, it would crowd the loops' code and registers.
CALC_MATRIX_AVX512 inline __attribute__((noinline)) __m512d ExactBlock(
    __m512d a, __m512d b, const RowConstants& row, __mmask8 exact) {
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
  // low lies near a midpoint when its distance from its grid point (an
  // exact difference) is at least kNearThreshold in q1's binade: the
  // exponent field of q1 plus that of kNearThreshold less that of 1, with
  // its fraction field.
  const __m512i quotient_exponent = ExponentField(q1);
  const __m512i near_threshold = _mm512_add_epi64(
      quotient_exponent,
      _mm512_set1_epi64(std::bit_cast<int64_t>(kNearThreshold) -
                        std::bit_cast<int64_t>(1.0)));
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
// quotients in their safe ranges; with kEveryBSafe every b is known to.
template <bool kEveryBSafe>
CALC_MATRIX_AVX512 inline __mmask8 SafeB(__m512d b, __mmask8 lanes,
                                         const RowConstants& row) {
  if constexpr (kEveryBSafe) return lanes;
  const __m512d b_magnitude = Abs(b);
  const __mmask8 nonzero =
      _mm512_mask_cmp_pd_mask(lanes, b, _mm512_setzero_pd(), _CMP_NEQ_UQ);
  const __mmask8 above_low =
      _mm512_mask_cmp_pd_mask(nonzero, b_magnitude, row.b_low, _CMP_GE_OQ);
  return _mm512_mask_cmp_pd_mask(above_low, b_magnitude, row.b_high,
                                 _CMP_LE_OQ);
}

// The lanes the exact method handles: a safe b and |a| < 2^1020.
template <bool kEveryBSafe>
CALC_MATRIX_AVX512 inline __mmask8 SafeLanes(__m512d a, __m512d b,
                                             __mmask8 lanes,
                                             const RowConstants& row) {
  return _mm512_mask_cmp_pd_mask(SafeB<kEveryBSafe>(b, lanes, row), Abs(a),
                                 _mm512_set1_pd(0x1p1020), _CMP_LT_OQ);
}

// The result rounded from an approximation of a - f b / p, and in
// `settled` the lanes of `candidates` (lanes with a safe b) for which that
// is proven to be the x87 result.
//
// The certified approximation of vector_row.h, with two differences. The
// exact sum (s, t) of a and -qh takes g, the operand of greater magnitude,
// first, so that two operations give the error. And the window follows
// |g| rather than |qh| and |s|: no operation of its own, since the exact
// sum selects g anyway, at the price of a window twice as wide where a - q
// cancels and four times where qh is small against a. D lies within
// 4.00000000002 * 2^-64 |g| of y, and kWindow |g| exceeds that with the
// ends' roundings (core/proofs/row_update_avx512_window.g).
// A safe b keeps |g| >= |qh| at least 2^-901, so the window is normal. The
// test that the ends' difference is zero keeps overflows out at any
// magnitude, as there: before the ends nothing overflows but s, whose
// overflow makes t and the ends NaN; otherwise (s, t) is exact at any
// magnitude, and an infinite or NaN a makes s infinite or NaN, and the
// ends NaN.
CALC_MATRIX_AVX512 inline __m512d Approximation(__m512d a, __m512d b,
                                                const RowConstants& row,
                                                __mmask8 candidates,
                                                __mmask8& settled) {
  const __m512d minus_qh = Mul(b, row.minus_ratio_high);
  const __m512d minus_qe =
      _mm512_fmsub_round_pd(b, row.minus_ratio_high, minus_qh, kNearest);
  const __m512d minus_ql = MulAdd(b, row.minus_ratio_low, minus_qe);
  // Range selections keeping the selected operand's sign. Of two equal
  // magnitudes the greater is taken from the first operand and the lesser
  // from the second, so the two are always the pair.
  constexpr int kGreaterMagnitude = 0x7, kLesserMagnitude = 0x6;
  // The sum itself is taken from a and -qh rather than from the selections,
  // which give the other operand for a NaN: a NaN a leaves s NaN.
  const __m512d s = Add(a, minus_qh);
  const __m512d greater = _mm512_range_pd(a, minus_qh, kGreaterMagnitude);
  const __m512d t =
      Sub(_mm512_range_pd(a, minus_qh, kLesserMagnitude), Sub(s, greater));
  const __m512d y_low = Add(t, minus_ql);
  // The window's half-width is kWindow |greater|; a negative greater only
  // exchanges the two ends, below and above.
  const __m512d window = _mm512_set1_pd(kWindow);
  const __m512d below =
      Add(s, _mm512_fnmadd_round_pd(greater, window, y_low, kNearest));
  const __m512d above =
      Add(s, _mm512_fmadd_round_pd(greater, window, y_low, kNearest));
  settled = _mm512_mask_cmp_pd_mask(candidates, Sub(below, above),
                                    _mm512_setzero_pd(), _CMP_EQ_OQ);
  // Where the two ends agree, they are the rounding of y itself.
  return below;
}

}  // namespace

#endif  // CALC_MATRIX_CORE_AVX512_ARITHMETIC_H_
