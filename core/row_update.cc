#include "core/row_update.h"

// The C library's header spells its Boolean type as C's _Bool, which g++
// accepts in C++ and clang does not.
#if defined(__x86_64__) && defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#elif defined(__x86_64__)
#include <sys/platform/x86.h>
#endif

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/row_update_internal.h"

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
      continue;
    }
    ++nonzero_at_or_below[std::bit_cast<uint64_t>(magnitude) >> 56];
    if (std::isnan(magnitude)) {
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

void UpdateRowX87(double* row, const double* pivot_row, int32_t count,
                  double factor, const PivotStep& step) {
  const Extended f = ExtendedOf(factor);
  const Extended pivot = ExtendedOf(step.pivot);
  for (int32_t j = 0; j < count; ++j)
    row[j] = UpdatedElement(row[j], f, pivot_row[j], pivot);
}

#if defined(__x86_64__)
bool Avx512Usable() {
  // The C library has already asked the processor (CPUID) and the operating
  // system (XGETBV) at start-up: a feature counts as active only when both
  // the instructions and the saving of their register state are there.
  // Asking again costs tens of microseconds in a virtual machine, where
  // CPUID traps to the hypervisor; reading the library's answer costs
  // nothing.
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ);
}

bool Avx2FmaUsable() {
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(FMA);
}
#endif

std::span<const RowUpdateChoice> VectorRowUpdates() {
#if defined(__x86_64__)
  static constexpr RowUpdateChoice kChoices[] = {RowUpdateChoice::kAvx512,
                                                 RowUpdateChoice::kAvx2};
  return kChoices;
#elif defined(__aarch64__)
  static constexpr RowUpdateChoice kChoices[] = {RowUpdateChoice::kNeon};
  return kChoices;
#else
  return {};
#endif
}

RowUpdateChoice PinnedRowUpdate() {
#if defined(CALC_MATRIX_ROW_UPDATE_AVX512)
  return RowUpdateChoice::kAvx512;
#elif defined(CALC_MATRIX_ROW_UPDATE_AVX2)
  return RowUpdateChoice::kAvx2;
#elif defined(CALC_MATRIX_ROW_UPDATE_NEON)
  return RowUpdateChoice::kNeon;
#elif defined(CALC_MATRIX_ROW_UPDATE_X87)
  return RowUpdateChoice::kX87;
#else
  return RowUpdateChoice::kAuto;
#endif
}

bool Usable(RowUpdateChoice choice) {
  switch (choice) {
#if defined(__x86_64__)
    case RowUpdateChoice::kAvx512:
      return Avx512Usable();
    case RowUpdateChoice::kAvx2:
      return Avx2FmaUsable();
#elif defined(__aarch64__)
    case RowUpdateChoice::kNeon:
      // Every aarch64 processor has NEON with fused multiply-add.
      return true;
#endif
    case RowUpdateChoice::kAuto:
    case RowUpdateChoice::kX87:
      break;
  }
  return true;
}

namespace {

// `vector` for rows of at least `kShortest` elements, the x87 loop for
// shorter ones: below that length the vector update's fixed cost per row
// (its constants, the last partial block) exceeds what its lanes save over
// the x87 divider.
template <RowUpdate vector, int32_t kShortest>
void UpdateRowByLength(double* row, const double* pivot_row, int32_t count,
                       double factor, const PivotStep& step) {
  (count < kShortest ? UpdateRowX87 : vector)(row, pivot_row, count, factor,
                                              step);
}

// The same for two rows at a time.
template <RowPairUpdate vector, int32_t kShortest>
void UpdateRowPairByLength(double* row0, double* row1, const double* pivot_row,
                           int32_t count, double factor0, double factor1,
                           const PivotStep& step) {
  if (count >= kShortest) {
    vector(row0, row1, pivot_row, count, factor0, factor1, step);
    return;
  }
  UpdateRowX87(row0, pivot_row, count, factor0, step);
  UpdateRowX87(row1, pivot_row, count, factor1, step);
}

}  // namespace

RowUpdates RowUpdatesFor(RowUpdateChoice choice) {
  switch (choice) {
#if defined(__x86_64__)
    // Two rows at a time where they can: a call's fixed cost is that of
    // about a hundred elements for the AVX-512 update.
    case RowUpdateChoice::kAvx512:
      return {UpdateRowByLength<UpdateRowAvx512, 32>,
              UpdateRowPairByLength<UpdateRowPairAvx512, 32>};
    case RowUpdateChoice::kAvx2:
      return {UpdateRowByLength<UpdateRowAvx2, 16>,
              UpdateRowPairByLength<UpdateRowPairAvx2, 16>};
#elif defined(__aarch64__)
    // At every length: a lane the vector update settles costs a small
    // fraction of the extended format in software.
    case RowUpdateChoice::kNeon:
      return UpdateRowNeon;
#endif
    case RowUpdateChoice::kAuto:
    case RowUpdateChoice::kX87:
      break;
  }
  return UpdateRowX87;
}

RowUpdateChoice ChosenRowUpdate() {
#if defined(__FAST_MATH__)
  // Fast-math start-up code may flush subnormals in the SSE unit, which the
  // vector updates would then get wrong.
  return RowUpdateChoice::kX87;
#else
  const RowUpdateChoice pinned = PinnedRowUpdate();
  if (pinned != RowUpdateChoice::kAuto)
    return Usable(pinned) ? pinned : RowUpdateChoice::kX87;
  for (RowUpdateChoice choice : VectorRowUpdates())
    if (Usable(choice)) return choice;
  return RowUpdateChoice::kX87;
#endif
}

RowUpdates FastestRowUpdates() {
  static const RowUpdates chosen = RowUpdatesFor(ChosenRowUpdate());
  return chosen;
}
