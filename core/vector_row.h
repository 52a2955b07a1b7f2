// What the vector row updates derive from a row's factor and its pivot
// step before its first element: whether the vector arithmetic may take the
// row at all, the ratio its certified approximation starts from, and which
// elements of the pivot row keep the products and quotients in the ranges
// where that arithmetic is proven.
//
// The certified approximation, shared by the AVX2 and NEON updates, with
// the NEON update's window (the AVX2 and AVX-512 ones size theirs
// otherwise, core/avx2_arithmetic.h and core/avx512_arithmetic.h). RN
// rounds to double, RN64 to a 64-bit significand; for a = row[j],
// b = pivot_row[j], factor f and pivot p the x87 expression is
//   P = RN64(f b),  Q = RN64(P / p),  D = RN64(a - Q),  result = RN(D).
// With -(gh + gl) the row's -f / p in two parts (below), a lane takes
// qh = RN(b gh), qe = b gh - qh (exact by FMA), ql = RN(b gl + qe),
// (s, t) the exact two-sum of a and -qh (Knuth's six operations, no order
// of magnitudes needed), y_low = RN(t - ql) and m = max(|qh|, |s|); its
// ends are below = RN(s + RN(y_low - kCertifiedWindow m)) and above =
// RN(s + RN(y_low + kCertifiedWindow m)), each low part one fused
// operation. core/proofs/vector_row_window.g proves that s plus each
// rounded low part encloses D: D lies within 3.00000000002 * 2^-64 m of
// y = s + y_low, and the window is 0.125 * 2^-64 m wider. Rounding to
// double is monotonic, so where the two ends are equal doubles they are
// RN(D), the x87 result, with no special case for a zero, a subnormal or
// a power of two.
//
// The proof holds where qh lies within [2^-900, 2^1020) (qe exact, ql
// normal, m >= 2^-901 keeps the window normal, as the AVX2 update's
// win >= 2 |qh| does its own): a safe b, nonzero and
// within [b_low, b_high] below (core/proofs/vector_row_safe_b*.g), or the
// NEON update's own wider range. Beyond that the test itself keeps
// overflows out: the ends are finite only when s is, and s only when a
// is; then the two-sum is exact (s - a lies within |qh| + 2^-53 |s| <
// 2^1021 of zero), and two finite equal ends keep D, and so the x87 store,
// below the overflow threshold. So the test is (above - below) == 0: an
// infinite or NaN end makes the difference NaN or infinite. |b| is tested
// on its bits, which order as nonnegative doubles do, so a NaN's or an
// infinity's exceed every finite bound. An end is never -0 (RN(s + x) is
// -0 only when s is, and s = RN(a - qh) only when both are zeros, while qh
// is not), so ends of equal value are the same double.
//
// A zero b: P and Q are zeros, -qh is the zero of the sign of -Q, and
// s = RN(a + (-qh)) is the x87 a - Q exactly, which the store leaves as it
// is (a, a signed zero by the same rule, or a's NaN made quiet): those
// lanes take s.
#ifndef CALC_MATRIX_CORE_VECTOR_ROW_H_
#define CALC_MATRIX_CORE_VECTOR_ROW_H_

#include <cstdint>

#include "core/row_update.h"
#include "core/sse2_math.h"

// The half-width of the NEON update's window, in units of m
// (3.125 * 2^-64): proven in core/proofs/vector_row_window.g.
inline constexpr double kCertifiedWindow = 0x1.9p-63;

struct VectorRow {
  // Computed in the SSE2 unit on every x86 processor, with the FMA
  // instruction (core/sse2_math.h), so callable there only where the
  // processor has FMA.
  CALC_MATRIX_SSE2_FMA_MATH VectorRow(double factor, const PivotStep& step);

  // False when the scalar loop takes the whole row: a pivot outside
  // [2^-1000, 2^1000) (step.vector_pivot), an infinite or NaN factor.
  bool vector = false;
  // Whether the certified approximation applies: |factor| in
  // [2^-900, 2^1000) and |factor / pivot| in [2^-960, 2^960]. Without it
  // the fields below keep their initial values (no b safe): the x86-64
  // updates leave such a row to the scalar loop, the NEON update settles
  // only its negligible quotients there.
  bool approximate = false;
  // Whether a row of `count` elements is better left to the scalar loop by
  // the x86-64 updates: no approximation, or more than one b in 16 that may
  // be unsafe. They redo each lane of an unsafe b one at a time, after its
  // vector; quotients below the normal range cost microcode too.
  bool LeftToX87(int32_t count) const {
    return !approximate || unsafe_b > count / 16;
  }
  // Whether the row can share its calls with another in a two-row update:
  // the approximation, and every b safe.
  bool Pairable() const { return vector && approximate && every_b_safe; }
  // -(high + low) = -factor / pivot: high = RN(f r), r = RN(1/p), and
  // low = RN(RN(f - high p) r), the remainder one fused operation; high +
  // low is f / p to 2^-100 and |low| <= 2^-50 |high|
  // (core/proofs/vector_row_ratio.g). For |f| >= 2^-900 and |f / p| >=
  // 2^-960 the remainder has no underflow, and low stays normal.
  double minus_ratio_high = 0, minus_ratio_low = 0;
  // Whether every b of the surveyed pivot row is nonzero and keeps |f b|
  // within [step.least_product, step.greatest_product].
  bool every_b_safe = false;
  // Otherwise, with the approximation, the magnitudes of b that do:
  // [b_low, b_high], b_low above zero, both finite; left at zero when
  // every b is safe.
  double b_low = 0, b_high = 0;
  // The nonzero b of the surveyed pivot row in the bins of 16 binades
  // (PivotStep::nonzero_at_or_below) that reach beyond [b_low, b_high]:
  // every unsafe nonzero b, and some safe ones near the bounds; 0 when
  // every b is safe or the pivot row is unsurveyed.
  int32_t unsafe_b = 0;
};

#endif  // CALC_MATRIX_CORE_VECTOR_ROW_H_
