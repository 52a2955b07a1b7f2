#include "core/row_update.h"

#include <cpuid.h>

#include <cmath>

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
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kOsXsave = 1u << 27;
  if ((ecx & kOsXsave) == 0) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kAvx512F = 1u << 16, kAvx512Dq = 1u << 17;
  if ((ebx & (kAvx512F | kAvx512Dq)) != (kAvx512F | kAvx512Dq)) return false;
  // XCR0: the SSE and AVX state, the opmask registers, the upper halves of
  // zmm0-15 and zmm16-31 must all be saved by the operating system.
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned kZmmState = 0xE6;
  return (xcr0_low & kZmmState) == kZmmState;
}

RowUpdate FastestRowUpdate() {
#if defined(CALC_MATRIX_X87_ELIMINATION) || defined(__FAST_MATH__)
  // Fast-math start-up code may flush subnormals in the SSE unit, which the
  // vector update would then get wrong.
  return UpdateRowX87;
#else
  static const RowUpdate chosen =
      Avx512Usable() ? UpdateRowAvx512 : UpdateRowX87;
  return chosen;
#endif
}
