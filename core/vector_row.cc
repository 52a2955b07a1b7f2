#include "core/vector_row.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

VectorRow::VectorRow(double factor, const PivotStep& step) {
  const double factor_magnitude = std::fabs(factor);
  vector = step.vector_pivot && factor_magnitude <= DBL_MAX;
  if (!vector) return;
  const double ratio = factor * step.reciprocal;
  approximate = factor_magnitude >= 0x1p-900 && factor_magnitude < 0x1p1000 &&
                std::fabs(ratio) >= 0x1p-960 && std::fabs(ratio) <= 0x1p960;
  // Such a row goes to the scalar loop; deciding so must cost next to nothing
  // against that loop.
  if (!approximate) return;
  minus_ratio_high = -ratio;
  minus_ratio_low = -(std::fma(-ratio, step.pivot, factor) * step.reciprocal);
  // The bounds leave a factor of two for the roundings of the products and
  // quotients and of the tests themselves (core/proofs/vector_row_safe_b.g
  // and the two scripts it names). When every b of the pivot row is
  // nonzero and its extremes pass (each product below rounded once, 2^-53
  // relative; an underflow or a zero factor fails the first test, an
  // overflow the second), no b needs testing.
  every_b_safe =
      !step.has_zero &&
      step.least_magnitude * factor_magnitude >= step.least_product &&
      step.greatest_magnitude * factor_magnitude <= step.greatest_product;
  if (every_b_safe) return;
  // Otherwise each b is tested against the same bounds divided by |f|. An
  // infinite bound leaves no b beyond it; a low bound that underflows to
  // zero is below every nonzero b anyway.
  const double inverse_factor = 1.0 / factor_magnitude;
  // Comparisons rather than fmax and fmin, which are calls here; no
  // operand is a NaN, since the factor lies in the approximation's range.
  const double low = step.least_product * inverse_factor;
  const double high = step.greatest_product * inverse_factor;
  b_low = low > 0x1p-1074 ? low : 0x1p-1074;
  b_high = high < DBL_MAX ? high : DBL_MAX;
  const int32_t* at_or_below = step.nonzero_at_or_below;
  auto bin = [](double magnitude) {
    return static_cast<int>(std::bit_cast<uint64_t>(magnitude) >> 56);
  };
  const int high_bin = bin(b_high);
  unsafe_b = at_or_below[bin(b_low)] +
             at_or_below[PivotStep::kExponentBins - 1] -
             (high_bin == 0 ? 0 : at_or_below[high_bin - 1]);
}
