#include "core/row_update.h"

// The C library's header spells its Boolean type as C's _Bool, which g++
// accepts in C++ and clang does not.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

#include <cmath>

PivotStep::PivotStep(double pivot_value)
    : pivot(pivot_value), reciprocal(1.0 / pivot_value) {
  const double magnitude = std::fabs(pivot_value);
  vector_pivot = magnitude >= 0x1p-1000 && magnitude < 0x1p1000;
  least_product = 0x1p-899 * std::fmax(1.0, magnitude);
  greatest_product = 0x1p1019 * std::fmin(1.0, magnitude);
}

PivotStep::PivotStep(double pivot_value, const double* pivot_row, int32_t count)
    : PivotStep(pivot_value) {
  double least = __builtin_inf(), greatest = 0.0;
  bool zero = false;
  for (int32_t j = 0; j < count; ++j) {
    const double magnitude = std::fabs(pivot_row[j]);
    if (magnitude == 0.0) {
      zero = true;
    } else if (std::isnan(magnitude)) {
      greatest = __builtin_inf();
    } else {
      least = std::fmin(least, magnitude);
      greatest = std::fmax(greatest, magnitude);
    }
  }
  least_magnitude = least;
  greatest_magnitude = greatest;
  has_zero = zero;
}

void UpdateRowX87(double* row, const double* pivot_row, int32_t count,
                  double factor, const PivotStep& step) {
  const long double f = factor;
  const long double pivot = step.pivot;
  for (int32_t j = 0; j < count; ++j)
    row[j] = UpdatedElement(row[j], f, pivot_row[j], pivot);
}

bool Avx512Usable() {
  // The C library has already asked the processor (CPUID) and the operating
  // system (XGETBV) at start-up: a feature counts as active only when both
  // the instructions and the saving of their register state are there.
  // Asking again costs tens of microseconds in a virtual machine, where
  // CPUID traps to the hypervisor; reading the library's answer costs
  // nothing.
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ);
}

void UpdateRowByLength(double* row, const double* pivot_row, int32_t count,
                       double factor, const PivotStep& step) {
  // Below this length the vector update's fixed cost per row (its
  // constants, the range bounds, the masked last block) exceeds what its
  // eight lanes save over the x87 divider.
  constexpr int32_t kShortestVectorRow = 32;
  (count < kShortestVectorRow ? UpdateRowX87 : UpdateRowAvx512)(
      row, pivot_row, count, factor, step);
}

RowUpdate FastestRowUpdate() {
#if defined(CALC_MATRIX_X87_ELIMINATION) || defined(__FAST_MATH__)
  // Fast-math start-up code may flush subnormals in the SSE unit, which the
  // vector update would then get wrong.
  return UpdateRowX87;
#else
  static const RowUpdate chosen =
      Avx512Usable() ? UpdateRowByLength : UpdateRowX87;
  return chosen;
#endif
}
