// The row update in NEON double arithmetic with fused multiply-add, two
// elements at a time, bit for bit equal to the x87 expression in
// row_update.h, which this build computes in the software extended format
// (UpdatedElement).
//
// Each lane is rounded from the certified approximation of vector_row.h
// and is settled when its two ends agree; the lanes left take
// UpdatedElement itself, in place, so that every overflow is stored and
// flagged by the extended format exactly as by the plain loop. What
// differs from the AVX2 update is the price of a lane left: the extended
// format in software costs tens of times a vector pair. So the safe range
// of b is the widest the approximation allows, negligible quotients are
// settled without it, and rows go whole to the plain loop only where
// VectorRow keeps them off the vector arithmetic altogether, never because
// their unsafe b or lanes left are many. What this update adds to the
// shared argument:
//
// Signs. NEON's fused operations are a + b c and a - b c, so the lane
// computes -qh = RN(b (-gh)), qe = RN(-qh - b (-gh)) and ql = RN(qe -
// b (-gl)): the values of vector_row.h with the signs of the last two
// flipped. RN is symmetric, so a flipped sign changes no magnitude; win is
// one FMLA, |s| + |qh| 2, and the ends' low parts are FMLS and FMLA of win
// and kCertifiedWindow. A NaN s makes win NaN, which only makes the ends
// NaN and the lane fail the test.
//
// Range of b. A lane is certified only when its b is nonzero and |b| lies
// within [b_low, b_high], b_low = max(RN(kQuotientLow / |gh|), kLeastSafeB)
// and b_high = min(RN(kQuotientHigh / |gh|), DBL_MAX), which keeps |qh|
// within [2^-900, 2^1020) (core/proofs/row_update_neon_safe_b.g), all the
// approximation needs; VectorRow's narrower range also bounds |f b| for
// the AVX-512 update's products.
//
// Zero b. The lanes take s, as in vector_row.h; the quiet NaN keeps a's
// sign and payload, as the extended format makes it (FPCR.DN clear: no
// default NaN).
//
// Negligible quotients. Let 2^e <= |a| < 2^(e+1). If |Q| < 2^(e-65),
// a - Q lies less than half a spacing of the 64-bit grid from a on either
// side (the spacing is 2^(e-63) from 2^e up, 2^(e-64) below), so D = a
// and the result is a: the element stays as it is, with no overflow. The
// row's bound R = max(RN(RN(RN(kQuotientScale |f|) |r|) (1 +
// kBoundSlack)), 2^-1021), r = RN(1/p), is at least kQuotientScale
// |f / p|, and a lane with max(RN(|b| R), 2^-1000) < |a| has |Q| below
// 2^(e-65) (core/proofs/row_update_neon_negligible_quotient.g; the floors
// keep the roundings normal). A NaN a or b fails the comparison, an
// infinite b or an overflowing bound too. An infinite a passes when b is
// finite: Q is finite, D = a, and the store of an infinity raises no
// overflow. Rows outside the approximation's ranges but with their pivot
// and factor in VectorRow's vector ranges take this test alone, keeping
// the elements it settles and redoing the others.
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
#include <arm_neon.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/row_update.h"
#include "core/vector_row.h"

namespace {

// The negligible quotients' bound R >= kQuotientScale |f / p|, with the
// slack that covers its three roundings.
constexpr double kQuotientScale = 0x1p69;
constexpr double kBoundSlack = 0x1p-49;
// The safe magnitudes of b: kQuotientLow / |gh| to kQuotientHigh / |gh|,
// rounded, and at least kLeastSafeB.
constexpr double kQuotientLow = 0x1p-899;
constexpr double kQuotientHigh = 0x1p1019;
constexpr double kLeastSafeB = 0x1p-1021;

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
  const float64x2_t win =
      vfmaq_f64(vabsq_f64(s), vabsq_f64(minus_qh), vdupq_n_f64(2.0));
  const float64x2_t window = vdupq_n_f64(kCertifiedWindow);
  const float64x2_t below = vaddq_f64(s, vfmsq_f64(y_low, win, window));
  const float64x2_t above = vaddq_f64(s, vfmaq_f64(y_low, win, window));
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

// kQuotientScale |f / p| rounded up for the test of negligible quotients:
// at least 2^-1021, where the product may have underflowed; infinite where
// kQuotientScale |f| overflows.
double QuotientBound(double factor, const PivotStep& step) {
  const double product =
      std::fabs(factor) * kQuotientScale * std::fabs(step.reciprocal);
  const double bound = product * (1 + kBoundSlack);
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
  const double low = kQuotientLow / ratio, high = kQuotientHigh / ratio;
  const double b_low = low > kLeastSafeB ? low : kLeastSafeB;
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
    UpdateRowScalar(row, pivot_row, count, factor, step);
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
