// The row update in NEON double arithmetic with fused multiply-add, two
// elements at a time, bit for bit equal to the x87 expression in
// row_update.h.
//
// Notation: RN rounds to double (nearest-even), RN64 to a 64-bit
// significand. For an element a = row[j], b = pivot_row[j], factor f and
// pivot p the x87 expression is
//   P = RN64(f * b),  Q = RN64(P / p),  D = RN64(a - Q),  result = RN(D),
// which this build computes in the software extended format
// (UpdatedElement). Each lane is rounded from an approximation y of
// Y = a - q, q = f b / p, and is settled when that rounding is certified to
// be RN(D); the lanes left take UpdatedElement itself, in place, so that
// every overflow is stored and flagged by the extended format exactly as by
// the plain loop. The lanes are independent, so the certificate is the one
// for a single lane, proved here in full.
//
// Approximation. With -(gh + gl) the row's -f / p to 2^-100 (VectorRow),
// -(qh + ql) = b (-gh) + b (-gl) is q to 2^-99. The lane computes
// -qh = RN(b (-gh)); qe = RN(-qh - b (-gh)) = b gh - qh, exact by FMA
// (below); and ql = RN(qe - b (-gl)) = RN(qe + b gl), one fused operation.
// These are the AVX2 update's values with the signs of the last two
// flipped, since NEON's fused operations are a + b c and a - b c; RN is
// symmetric, so a flipped sign changes no magnitude. (s, t) is the exact
// sum of a and -qh by the six operations of Knuth's two-sum, which need no
// order of magnitudes, and y = s + RN(t - ql) lies within 2^-98 M of Y,
// M = max(|a|, |q|): Y - y = (t - ql - RN(t - ql)) + (qh + ql - q), where
// |qh + ql - q| <= 2^-99 |q| + 2^-53 |qe + b gl| with |qe| <= 2^-53 |qh|
// and |b gl| <= 2^-51 |qh|, and |t - ql - RN(t - ql)| <= 2^-53 |t - ql|
// with |t| <= 2^-53 |s|.
//
// Window. Each RN64 is off by at most 2^-64 of the value it rounds, so D
// lies within 2^-64 (2 |q| + |Y|) (1 + 2^-60) of Y: P / p is off q by
// 2^-64 |q|, Q off P / p by 2^-64 |P / p|, D off a - Q by 2^-64 |a - Q|.
// With m = max(|qh|, |s|): |q| <= |qh| (1 + 2^-50), |Y| <= |s| + |t| +
// |ql| + 2^-98 M <= |s| + 2^-49 m and M <= 3.01 m, so D and Y both lie
// within 3.0001 * 2^-64 m of y. The window W = 3.125 * 2^-64 m exceeds
// that, and the roundings of RN(t - ql) -+ W (one fused operation each,
// FMLS and FMLA of m and 0x1.9p-63) move the ends by less than 2^-101 m.
// Rounding to double is monotonic: if the ends y - W and y + W, each
// rounded once as s plus the rounded low part, give the same double, D
// gives it too, and that is the x87 result. A zero, a subnormal or a power
// of two needs no special case.
//
// Ranges. A lane is certified only when its b is safe: nonzero, and |b|
// within [b_low, b_high], b_low = max(RN(2^-899 / |gh|), 2^-1021) and
// b_high = min(RN(2^1019 / |gh|), DBL_MAX), |gh| in [2^-960, 2^960] by
// VectorRow. A normal RN is within 2^-53 relative, and where 2^-899 / |gh|
// is below 2^-1022 the floor 2^-1021 exceeds it; so |b gh| lies within
// [2^-899 (1 - 2^-53), 2^1019 (1 + 2^-53)], |qh| in [2^-900, 2^1020), qe
// is exact, ql normal and m >= 2^-901 keeps W normal. (The AVX2 update
// takes VectorRow's narrower range, which also bounds |f b| for the
// AVX-512 update's products; only |qh| matters here.) It is certified
// when, besides, its two ends are finite and equal, both tested at once
// as (above - below) == 0: an infinite or NaN end makes the
// difference a NaN or infinite. The ends are finite only when s is, and s
// only when a is. Then no operation of the two-sum overflows, and it is
// exact as assumed: s - a lies within |qh| + 2^-53 |s| < 2^1021 of zero,
// and s less its rounding within 2^968 of a, less than half the spacing of
// the largest binade. And RN(D), the double both finite ends round to, is
// finite: the extended store overflows only where no lane is certified.
// So an infinite or NaN a never passes. Nor does a NaN or infinite b: |b|
// is compared on its bits, as unsigned integers, which order as the
// magnitudes of nonnegative doubles do, and a NaN's or an infinity's exceed
// those of every finite bound. The maximum giving m propagates a NaN s
// (FMAX, unlike the x86 maximum, returns the NaN), which only makes the
// ends NaN and the lane fail the test. An end is
// never -0: it is RN(s + x), which is -0 only when s is, and s =
// RN(a - qh) is -0 only when both are zeros, while qh is not; so ends of
// equal value are the same double.
//
// Zero b. P and Q are zeros, -qh is the zero of the sign of -Q (gh has the
// sign of f / p and is nonzero), and s = RN(a + (-qh)) is the x87 a - Q
// exactly, a double the store leaves as it is: a, or a signed zero by the
// same rule, or a's NaN made quiet with its sign and payload kept, as the
// extended format makes it (FPCR.DN clear: no default NaN). Those lanes
// take s.
//
// Negligible quotients. Let 2^e <= |a| < 2^(e+1). If |Q| < 2^(e-65),
// a - Q lies less than half a spacing of the 64-bit grid from a on either
// side (the spacing is 2^(e-63) from 2^e up, 2^(e-64) below), so D = a
// and the result is a: the element stays as it is, with no overflow. Since
// |Q| <= |q| (1 + 2^-63), |q| < 2^-68 |a| suffices. The row's bound
// R = max(RN(RN(RN(2^69 |f|) |r|) (1 + 2^-49)), 2^-1021), r = RN(1/p)
// normal, is at least 2^69 |f / p|: 2^69 |f| is exact or infinite, and
// each of the three roundings, where normal, loses at most 2^-53 relative,
// which the factor 1 + 2^-49 makes up; where the product is not normal,
// 2^69 |f / p| < 2^-1021. A lane is then settled with a when
// max(RN(|b| R), 2^-1000) < |a|: RN(|b| R) is within 2^-53 relative or
// 2^-1075 absolute of |b| R, so |b| R < 2 |a| for |a| >= 2^-1000, and
// |q| = 2^-69 |b| (2^69 |f / p|) < 2^-68 |a|. A NaN a or b fails the
// comparison, an infinite b or an overflowing bound too. An infinite a
// passes when b is finite: Q is finite, D = a, and the store of an
// infinity raises no overflow. Rows outside the approximation's ranges but
// with their pivot and factor in VectorRow's vector ranges take this test
// alone, keeping the elements it settles and redoing the others.
//
// Tails. The last pair of an odd row is a single element loaded into both
// lanes; both lanes then compute the same value and only the first is
// stored, so an odd tail is certified like any lane and costs no redo.
//
// Arithmetic mode. FMLA and FMLS always fuse, rounding once; every other
// operation rounds once too, as FPCR says. The program keeps FPCR in its
// start-up mode (runtime/fpu_mode.h): round to nearest (RMode 0), no flush
// to zero of inputs or results (FZ and, where implemented, FIZ clear), the
// IEEE behaviour of maximum and NaNs (AH and DN clear), and every exception
// trap disabled. The cumulative flags the vector operations set in FPSR are
// never read: the overflow the elimination tests is the extended format's
// own. The build forbids the contraction and reassociation of
// floating-point operations, so each intrinsic is the one instruction it
// names.
//
// What differs from the AVX2 update is the price of a lane left: the
// extended format in software costs tens of times a vector pair. So the
// safe range of b is the widest the approximation allows, negligible
// quotients are settled without it, and rows go whole to the plain loop
// only where VectorRow keeps them off the vector arithmetic altogether,
// never because their unsafe b or lanes left are many.
#include <arm_neon.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/row_update.h"
#include "core/vector_row.h"

namespace {

// How the pairs of a row are settled.
enum class RowKind {
  // By the approximation, every b known to be safe.
  kEveryBSafe,
  // By the approximation where b is safe or zero, and where the quotient is
  // negligible.
  kTestedB,
  // Where the quotient is negligible alone: the approximation does not
  // apply to the row.
  kNegligibleOnly,
};

// What one row's update shares among its pairs.
struct RowConstants {
  RowKind kind;
  float64x2_t minus_ratio_high, minus_ratio_low;
  // The bits of the least and the greatest safe magnitude of b.
  uint64x2_t b_low, b_high;
  // R >= 2^69 |f / p|, finite or infinite.
  float64x2_t quotient_bound;
};

// All ones in the lanes whose quotient is negligible against a, where the
// update leaves a as it is.
inline uint64x2_t NegligibleLanes(float64x2_t a, float64x2_t b,
                                  const RowConstants& row) {
  const float64x2_t bound = vmulq_f64(vabsq_f64(b), row.quotient_bound);
  return vcltq_f64(vmaxq_f64(bound, vdupq_n_f64(0x1p-1000)), vabsq_f64(a));
}

// The approximation's result, and in `settled` all ones in each lane proven
// to give the x87 result, zero in the others.
template <RowKind kKind>
inline float64x2_t Approximation(float64x2_t a, float64x2_t b,
                                 const RowConstants& row, uint64x2_t& settled) {
  const float64x2_t minus_qh = vmulq_f64(b, row.minus_ratio_high);
  const float64x2_t qe = vfmsq_f64(minus_qh, b, row.minus_ratio_high);
  const float64x2_t ql = vfmsq_f64(qe, b, row.minus_ratio_low);
  const float64x2_t s = vaddq_f64(a, minus_qh);
  const float64x2_t qh_part = vsubq_f64(s, a);
  const float64x2_t a_part = vsubq_f64(s, qh_part);
  const float64x2_t t =
      vaddq_f64(vsubq_f64(a, a_part), vsubq_f64(minus_qh, qh_part));
  const float64x2_t y_low = vsubq_f64(t, ql);
  const float64x2_t m = vmaxq_f64(vabsq_f64(minus_qh), vabsq_f64(s));
  const float64x2_t window = vdupq_n_f64(0x1.9p-63);
  const float64x2_t below = vaddq_f64(s, vfmsq_f64(y_low, m, window));
  const float64x2_t above = vaddq_f64(s, vfmaq_f64(y_low, m, window));
  const uint64x2_t ok = vceqzq_f64(vsubq_f64(above, below));
  if constexpr (kKind == RowKind::kEveryBSafe) {
    settled = ok;
    return below;
  }
  const uint64x2_t b_magnitude = vreinterpretq_u64_f64(vabsq_f64(b));
  const uint64x2_t unsafe_b = vorrq_u64(vcltq_u64(b_magnitude, row.b_low),
                                        vcgtq_u64(b_magnitude, row.b_high));
  const uint64x2_t zero_b = vceqzq_f64(b);
  const uint64x2_t negligible = NegligibleLanes(a, b, row);
  settled = vorrq_u64(vorrq_u64(vbicq_u64(ok, unsafe_b), zero_b), negligible);
  return vbslq_f64(negligible, a, vbslq_f64(zero_b, s, below));
}

// Whether every lane of a mask is set.
inline bool AllSet(uint64x2_t mask) {
  return vminvq_u32(vreinterpretq_u32_u64(mask)) != 0;
}

// Redoes by the extended format the lanes of the pair at `row` that
// `settled` leaves, from the elements as they were, `a`.
inline void RedoLeftLanes(double* row, const double* pivot_row, float64x2_t a,
                          uint64x2_t settled, Extended factor, Extended pivot) {
  if (vgetq_lane_u64(settled, 0) == 0)
    row[0] = UpdatedElement(vgetq_lane_f64(a, 0), factor, pivot_row[0], pivot);
  if (vgetq_lane_u64(settled, 1) == 0)
    row[1] = UpdatedElement(vgetq_lane_f64(a, 1), factor, pivot_row[1], pivot);
}

// The pair's result and settled lanes; with kNegligibleOnly the result is
// `a` itself.
template <RowKind kKind>
inline float64x2_t Pair(float64x2_t a, float64x2_t b, const RowConstants& row,
                        uint64x2_t& settled) {
  if constexpr (kKind == RowKind::kNegligibleOnly) {
    settled = NegligibleLanes(a, b, row);
    return a;
  } else {
    return Approximation<kKind>(a, b, row, settled);
  }
}

// Stores the pair's result and redoes the lanes `settled` leaves, by the
// extended format from the elements as they were, still in the row.
template <bool kStore>
inline void SettlePair(double* row, const double* pivot_row, float64x2_t result,
                       uint64x2_t settled, Extended factor, Extended pivot) {
  const float64x2_t a = vld1q_f64(row);
  if constexpr (kStore) vst1q_f64(row, result);
  RedoLeftLanes(row, pivot_row, a, settled, factor, pivot);
}

// Updates the row eight elements at a time, four independent pairs to keep
// the FMA pipes of a wide core busy through the long chain of each pair,
// then a pair at a time, then the odd last element in both lanes of a pair.
// The lanes a pair leaves take the extended format. With kNegligibleOnly
// the settled lanes keep their elements, and nothing else is stored.
template <RowKind kKind>
void UpdatePairs(double* row, const double* pivot_row, int32_t count,
                 double factor, const PivotStep& step,
                 const RowConstants& constants) {
  constexpr bool kStore = kKind != RowKind::kNegligibleOnly;
  const Extended extended_factor = ExtendedOf(factor);
  const Extended extended_pivot = ExtendedOf(step.pivot);
  int32_t j = 0;
  for (; j + 8 <= count; j += 8) {
    float64x2_t result[4];
    uint64x2_t settled[4];
    for (int k = 0; k < 4; ++k)
      result[k] =
          Pair<kKind>(vld1q_f64(row + j + 2 * k),
                      vld1q_f64(pivot_row + j + 2 * k), constants, settled[k]);
    if (AllSet(vandq_u64(vandq_u64(settled[0], settled[1]),
                         vandq_u64(settled[2], settled[3])))) [[likely]] {
      if constexpr (kStore)
        for (int k = 0; k < 4; ++k) vst1q_f64(row + j + 2 * k, result[k]);
    } else {
      for (int k = 0; k < 4; ++k)
        SettlePair<kStore>(row + j + 2 * k, pivot_row + j + 2 * k, result[k],
                           settled[k], extended_factor, extended_pivot);
    }
  }
  for (; j + 2 <= count; j += 2) {
    uint64x2_t settled;
    const float64x2_t result = Pair<kKind>(
        vld1q_f64(row + j), vld1q_f64(pivot_row + j), constants, settled);
    if (AllSet(settled)) [[likely]] {
      if constexpr (kStore) vst1q_f64(row + j, result);
    } else {
      SettlePair<kStore>(row + j, pivot_row + j, result, settled,
                         extended_factor, extended_pivot);
    }
  }
  if (j < count) {
    uint64x2_t settled;
    const float64x2_t result = Pair<kKind>(
        vdupq_n_f64(row[j]), vdupq_n_f64(pivot_row[j]), constants, settled);
    row[j] = vgetq_lane_u64(settled, 0) != 0
                 ? vgetq_lane_f64(result, 0)
                 : UpdatedElement(row[j], extended_factor, pivot_row[j],
                                  extended_pivot);
  }
}

// 2^69 |f / p| rounded up for the test of negligible quotients: at least
// 2^-1021, where the product may have underflowed; infinite where 2^69 |f|
// overflows.
double QuotientBound(double factor, const PivotStep& step) {
  const double product =
      std::fabs(factor) * 0x1p69 * std::fabs(step.reciprocal);
  const double bound = product * (1 + 0x1p-49);
  return bound > 0x1p-1021 ? bound : 0x1p-1021;
}

// The constants of a row the vector update takes, and how it settles its
// pairs.
RowConstants ConstantsOf(double factor, const PivotStep& step,
                         const VectorRow& vector_row) {
  RowConstants constants;
  constants.quotient_bound = vdupq_n_f64(QuotientBound(factor, step));
  if (!vector_row.approximate) {
    constants.kind = RowKind::kNegligibleOnly;
    return constants;
  }
  constants.minus_ratio_high = vdupq_n_f64(vector_row.minus_ratio_high);
  constants.minus_ratio_low = vdupq_n_f64(vector_row.minus_ratio_low);
  // The magnitudes of b that keep |qh| = |b gh| within [2^-900, 2^1020).
  const double ratio = std::fabs(vector_row.minus_ratio_high);
  const double low = 0x1p-899 / ratio, high = 0x1p1019 / ratio;
  const double b_low = low > 0x1p-1021 ? low : 0x1p-1021;
  const double b_high = high < DBL_MAX ? high : DBL_MAX;
  if (!step.has_zero && step.least_magnitude >= b_low &&
      step.greatest_magnitude <= b_high) {
    constants.kind = RowKind::kEveryBSafe;
    return constants;
  }
  constants.kind = RowKind::kTestedB;
  constants.b_low = vdupq_n_u64(std::bit_cast<uint64_t>(b_low));
  constants.b_high = vdupq_n_u64(std::bit_cast<uint64_t>(b_high));
  return constants;
}

}  // namespace

void UpdateRowNeon(double* row, const double* pivot_row, int32_t count,
                   double factor, const PivotStep& step) {
  const VectorRow vector_row(factor, step);
  if (!vector_row.vector) {
    UpdateRowX87(row, pivot_row, count, factor, step);
    return;
  }
  const RowConstants constants = ConstantsOf(factor, step, vector_row);
  switch (constants.kind) {
    case RowKind::kEveryBSafe:
      UpdatePairs<RowKind::kEveryBSafe>(row, pivot_row, count, factor, step,
                                        constants);
      return;
    case RowKind::kTestedB:
      UpdatePairs<RowKind::kTestedB>(row, pivot_row, count, factor, step,
                                     constants);
      return;
    case RowKind::kNegligibleOnly:
      UpdatePairs<RowKind::kNegligibleOnly>(row, pivot_row, count, factor, step,
                                            constants);
      return;
  }
}
