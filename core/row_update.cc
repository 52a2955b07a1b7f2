/*
 * Surveys a pivot row once for a whole elimination step, holds the scalar row update, and picks
 * the implementation to run. The PivotStep built here carries the pivot's constants and the row's
 * magnitude range to the updates; the scalar loop reads only its pivot.
 */
#include "core/row_update.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/row_update_internal.h"

PivotStep::PivotStep(double pivot_value, const double* pivot_row, int32_t count)
    : pivot(pivot_value) {
  const double pivot_magnitude = std::fabs(pivot_value);
  // A zero, infinite or NaN pivot fails one of these comparisons.
  vector_pivot = pivot_magnitude >= 0x1p-1000 && pivot_magnitude < 0x1p1000;
  // Only the vector updates read the reciprocal, and only of such a pivot,
  // whose reciprocal neither overflows nor underflows.
  reciprocal = vector_pivot ? VectorReciprocal(pivot_value) : 0.0;
  // Exact: powers of two times values that keep them in the double range.
  least_product = 0x1p-899 * std::fmax(1.0, pivot_magnitude);
  greatest_product = 0x1p1019 * std::fmin(1.0, pivot_magnitude);

  // A row without nonzero elements leaves these as they start, an empty range.
  double least = __builtin_inf(), greatest = 0.0;
  bool zero = false;
  for (int32_t j = 0; j < count; ++j) {
    const double magnitude = std::fabs(pivot_row[j]);
    if (magnitude == 0.0) {
      zero = true;
      continue;
    }
    // With the sign cleared, the shift leaves the top seven exponent bits: 1.0 has exponent field
    // 1023 and lands in bin 63, a NaN in bin 127.
    ++nonzero_at_or_below[std::bit_cast<uint64_t>(magnitude) >> 56];
    if (std::isnan(magnitude)) {
      // A NaN would fail both comparisons below and go unnoticed; no later element can lower this
      // infinity.
      greatest = __builtin_inf();
    } else {
      // Comparisons rather than fmin and fmax, which are calls here.
      least = magnitude < least ? magnitude : least;
      greatest = magnitude > greatest ? magnitude : greatest;
    }
  }
  least_magnitude = least;
  greatest_magnitude = greatest;
  has_zero = zero;
  for (int i = 1; i < kExponentBins; ++i)
    nonzero_at_or_below[i] += nonzero_at_or_below[i - 1];
}

PivotStep UnsurveyedPivotStep(double pivot_value) {
  // With a count of 0 the null row is never read, and the bin counts stay zero.
  PivotStep step(pivot_value, nullptr, 0);
  step.least_magnitude = 0.0;
  step.greatest_magnitude = __builtin_inf();
  step.has_zero = true;
  return step;
}

void UpdateRowScalar(double* row, const double* pivot_row, int32_t count,
                     double factor, const PivotStep& step) {
  const Extended f = ExtendedOf(factor);
  const Extended pivot = ExtendedOf(step.pivot);
  for (int32_t j = 0; j < count; ++j)
    row[j] = UpdatedElement(row[j], f, pivot_row[j], pivot);
}

RowUpdateChoice PinnedRowUpdate() {
#if defined(CALC_MATRIX_ROW_UPDATE_AVX512)
  return RowUpdateChoice::kAvx512;
#elif defined(CALC_MATRIX_ROW_UPDATE_AVX2)
  return RowUpdateChoice::kAvx2;
#elif defined(CALC_MATRIX_ROW_UPDATE_NEON)
  return RowUpdateChoice::kNeon;
#elif defined(CALC_MATRIX_ROW_UPDATE_SCALAR)
  return RowUpdateChoice::kScalar;
#else
  return RowUpdateChoice::kAuto;
#endif
}

RowUpdateChoice ChosenRowUpdate() {
  const RowUpdateChoice pinned = PinnedRowUpdate();
  // A pinned update the machine cannot run gives way to the scalar loop, not to another vector
  // update.
  if (pinned != RowUpdateChoice::kAuto)
    return Usable(pinned) ? pinned : RowUpdateChoice::kScalar;
  for (RowUpdateChoice choice : VectorRowUpdates())
    if (Usable(choice)) return choice;
  return RowUpdateChoice::kScalar;
}

RowUpdates FastestRowUpdates() {
  static const RowUpdates chosen = RowUpdatesFor(ChosenRowUpdate());
  return chosen;
}
