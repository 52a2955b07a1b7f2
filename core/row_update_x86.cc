// The choice among the row updates on x86-64 and i386: AVX-512, then AVX2
// with FMA, where the processor and the operating system have them, else
// the scalar loop.
#include <cstdint>
#include <span>

#include "core/row_update.h"
#include "core/row_update_internal.h"
#include "core/sse2_math.h"
#include "runtime/x86_features.h"

bool Avx512Usable() {
  // The C library has already asked the processor (CPUID) and the operating
  // system (XGETBV) at start-up: a feature counts as active only when both
  // the instructions and the saving of their register state are there.
  // Asking again costs tens of microseconds in a virtual machine, where
  // CPUID traps to the hypervisor; reading the library's answer costs
  // nothing.
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ) &&
         CPU_FEATURE_ACTIVE(FMA);
}

bool Avx2FmaUsable() {
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(FMA);
}

// Outside the unnamed namespace: GCC passes the arguments of a local
// function with SSE arithmetic in SSE registers, which its callers without
// SSE cannot do.
CALC_MATRIX_SSE2_MATH double Sse2Reciprocal(double pivot) {
  return 1.0 / pivot;
}

namespace {

// `vector` for rows of at least `kShortest` elements, the scalar loop for
// shorter ones: below that length the vector update's fixed cost per row
// (its constants, the last partial block) exceeds what its lanes save over
// the x87 divider.
template <RowUpdate vector, int32_t kShortest>
void UpdateRowByLength(double* row, const double* pivot_row, int32_t count,
                       double factor, const PivotStep& step) {
  (count < kShortest ? UpdateRowScalar : vector)(row, pivot_row, count, factor,
                                                 step);
}

// The scalar loop on two rows, one after the other.
void UpdateRowPairScalar(double* row0, double* row1, const double* pivot_row,
                         int32_t count, double factor0, double factor1,
                         const PivotStep& step) {
  UpdateRowScalar(row0, pivot_row, count, factor0, step);
  UpdateRowScalar(row1, pivot_row, count, factor1, step);
}

// The same for two rows at a time. A tail call either way, so that the
// vector update's calls save no registers here.
template <RowPairUpdate vector, int32_t kShortest>
void UpdateRowPairByLength(double* row0, double* row1, const double* pivot_row,
                           int32_t count, double factor0, double factor1,
                           const PivotStep& step) {
  (count < kShortest ? UpdateRowPairScalar : vector)(
      row0, row1, pivot_row, count, factor0, factor1, step);
}

}  // namespace

double VectorReciprocal(double pivot) {
  // Every x86-64 processor has SSE2; an i386 one without it runs no vector
  // update, which alone reads the reciprocal.
  return CPU_FEATURE_ACTIVE(SSE2) ? Sse2Reciprocal(pivot) : 0.0;
}

std::span<const RowUpdateChoice> VectorRowUpdates() {
  static constexpr RowUpdateChoice kChoices[] = {RowUpdateChoice::kAvx512,
                                                 RowUpdateChoice::kAvx2};
  return kChoices;
}

bool Usable(RowUpdateChoice choice) {
  switch (choice) {
    case RowUpdateChoice::kAvx512:
      return Avx512Usable();
    case RowUpdateChoice::kAvx2:
      return Avx2FmaUsable();
    case RowUpdateChoice::kAuto:
    case RowUpdateChoice::kScalar:
      break;
  }
  return true;
}

RowUpdates RowUpdatesFor(RowUpdateChoice choice) {
  switch (choice) {
    // Two rows at a time where they can: a call's fixed cost is that of
    // about a hundred elements for the AVX-512 update. The panel steps
    // take a vector's rows at a time across the rows, whose panel parts
    // are shorter than a vector update gains on.
    case RowUpdateChoice::kAvx512:
      return {UpdateRowByLength<UpdateRowAvx512, 32>,
              UpdateRowPairByLength<UpdateRowPairAvx512, 32>,
              UpdatePanelAvx512};
    case RowUpdateChoice::kAvx2:
      return {UpdateRowByLength<UpdateRowAvx2, 16>,
              UpdateRowPairByLength<UpdateRowPairAvx2, 16>, UpdatePanelAvx2};
    case RowUpdateChoice::kAuto:
    case RowUpdateChoice::kScalar:
      break;
  }
  return UpdateRowScalar;
}
