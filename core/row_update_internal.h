// What only tests and benchmarks reach of the row updates: pivot steps
// without a survey, the exact method alone, and the choice among the
// updates, with the parts of it that each processor family defines
// (row_update_x86.cc, row_update_aarch64.cc, or row_update_scalar.cc for
// processors without a vector update).
#ifndef CALC_MATRIX_CORE_ROW_UPDATE_INTERNAL_H_
#define CALC_MATRIX_CORE_ROW_UPDATE_INTERNAL_H_

#include <cstdint>
#include <span>

#include "core/row_update.h"

// A step whose pivot row is not surveyed: as if it held anything (least
// magnitude 0, greatest infinity, a zero), with no element in any bin.
PivotStep UnsurveyedPivotStep(double pivot_value);

// 1 / pivot rounded to double as the vector updates compute it, for a pivot
// whose reciprocal is normal: on i386 in the SSE2 unit, as on x86-64, so that
// the x87 unit neither rounds it twice nor sets its flags; 0 on an i386
// without SSE2, where no vector update runs.
double VectorReciprocal(double pivot);

#if defined(__x86_64__) || defined(__i386__)
// UpdateRowAvx512 with every element of its safe ranges by the exact
// method, none from the certified approximation: the same bits, slower;
// lets the tests drive the exact method on every element it can take.
// Rows where the approximation does not apply (VectorRow::approximate)
// take the x87 unit here too. Callable only where Avx512Usable() holds.
void UpdateRowAvx512Exact(double* row, const double* pivot_row, int32_t count,
                          double factor, const PivotStep& step);
#endif

// The row updates a build can be pinned to (CALC_MATRIX_ROW_UPDATE), and
// kAuto for the fastest this machine can run. The vector ones are those of
// the target processor.
enum class RowUpdateChoice {
  kAuto,
#if defined(__x86_64__) || defined(__i386__)
  kAvx512,
  kAvx2,
#elif defined(__aarch64__)
  kNeon,
#endif
  kScalar
};

// The choice the build is pinned to, or kAuto.
RowUpdateChoice PinnedRowUpdate();

// Whether this machine can run `choice`'s update.
bool Usable(RowUpdateChoice choice);

// The update `choice` names for rows long enough to gain from it,
// UpdateRowScalar for shorter ones and for kScalar: the same bits either way.
// Callable only where Usable(choice) holds; kAuto is not a choice here.
RowUpdates RowUpdatesFor(RowUpdateChoice choice);

// The target processor's vector updates, fastest first; empty where it has
// none.
std::span<const RowUpdateChoice> VectorRowUpdates();

// The update Eliminate takes: the pinned one, or with kAuto the first of
// VectorRowUpdates() that the machine can run, else kScalar. A pinned vector
// update the machine cannot run is not taken: the scalar loop gives the same
// bits (and the test suite of such a build fails, naming the pinned update).
RowUpdateChoice ChosenRowUpdate();

#endif  // CALC_MATRIX_CORE_ROW_UPDATE_INTERNAL_H_
