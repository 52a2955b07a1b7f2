// The update of one row by one pivot step of the elimination: for each j,
//
//   row[j] = (double)((Extended)row[j]
//                     - ((Extended)factor * pivot_row[j]) / pivot)
//
// with the product, quotient and difference each rounded to the 64-bit
// significand of the x87 extended format (nearest, ties to even) and the
// difference rounded to double at the store. Every implementation gives
// these bits exactly, and a store beyond the double range leaves an infinity
// and sets the extended format's overflow flag (see core/extended.h),
// whichever implementation ran.
#ifndef CALC_MATRIX_CORE_ROW_UPDATE_H_
#define CALC_MATRIX_CORE_ROW_UPDATE_H_

#include <cstdint>

#include "core/extended.h"

// What one pivot step shares among its rows.
struct PivotStep {
  // A step whose rows are all updated from pivot_row[0 .. count - 1]: the
  // magnitudes found there let the vector update skip its per-element range
  // tests.
  PivotStep(double pivot_value, const double* pivot_row, int32_t count);

  double pivot;
  // 1 / pivot rounded to double where vector_pivot holds (else 0); the
  // vector update starts its quotients from it.
  double reciprocal;
  // Whether |pivot| lies in [2^-1000, 2^1000), where the vector update is
  // proven; it leaves other steps to the scalar loop.
  bool vector_pivot;
  // 2^-899 max(1, |pivot|) and 2^1019 min(1, |pivot|): a product f b whose
  // magnitude lies between them, with a factor of two to spare, keeps the
  // vector update's products and quotients in their safe ranges
  // (core/proofs/vector_row_safe_b.g).
  double least_product, greatest_product;
  // The least nonzero and the greatest magnitude in the pivot row, and
  // whether it holds a zero. A NaN counts as an infinite magnitude.
  double least_magnitude;
  double greatest_magnitude;
  bool has_zero;
  // Per bin of 16 binades (the exponent field divided by 16), the nonzero
  // elements of the pivot row in that bin or a lower one.
  // Tells a vector update how many of its quotients fall below the normal
  // range, where vector arithmetic is slow.
  static constexpr int kExponentBins = 128;
  int32_t nonzero_at_or_below[kExponentBins] = {};
};

// Updates row[0 .. count - 1] from pivot_row[0 .. count - 1]. The two rows
// do not overlap; neither needs any alignment.
using RowUpdate = void (*)(double* row, const double* pivot_row, int32_t count,
                           double factor, const PivotStep& step);

// Updates two rows by the same pivot step, row0 with factor0 and row1 with
// factor1, each to the bits a RowUpdate gives it. Neither row overlaps the
// other or the pivot row.
using RowPairUpdate = void (*)(double* row0, double* row1,
                               const double* pivot_row, int32_t count,
                               double factor0, double factor1,
                               const PivotStep& step);

// Updates a block's panel by one pivot step, a column of eight rows at a
// time. The panel is held column by column, its columns `stride` doubles
// apart (a multiple of 8, each column on a 64-byte boundary). `column` is
// the step's own column: column[r] is row r's factor, and
// column[pivot_index] the pivot. For each row r in [begin, end) other than
// pivot_index whose factor is nonzero (-0.0 is a zero), every element
// column[c * stride + r], c = 1 .. width, takes the update of the row
// update above by that factor and the pivot row's element
// column[c * stride + pivot_index], to the same bits and with the same
// overflow flag, and then column[r] becomes +0.0; the other rows are left
// as they are. begin is a multiple of 8.
using PanelUpdate = void (*)(double* column, int32_t stride, int32_t width,
                             int32_t begin, int32_t end, int32_t pivot_index);

// A row update, and where it has one its form for two rows at a time, which
// loads each pivot-row element once for both and shares the fixed cost of
// a call (null where rows are taken one at a time), and its form for a
// block's panel (null where the panel's rows are updated one at a time by
// the row update).
struct RowUpdates {
  // Implicit, so that a single update stands for itself.
  RowUpdates(RowUpdate one_row, RowPairUpdate two_rows = nullptr,
             PanelUpdate panel_steps = nullptr)
      : one(one_row), two(two_rows), panel(panel_steps) {}
  RowUpdate one;
  RowPairUpdate two;
  PanelUpdate panel;
};

// The update of one element, in the extended format.
inline double UpdatedElement(double element, Extended factor,
                             double pivot_element, Extended pivot) {
  return ToDouble(ExtendedOf(element) -
                  (factor * ExtendedOf(pivot_element)) / pivot);
}

// One element at a time in the extended format: in the x87 unit, or in
// software where there is none; runs on every machine.
void UpdateRowScalar(double* row, const double* pivot_row, int32_t count,
                     double factor, const PivotStep& step);

#if defined(__x86_64__) || defined(__i386__)
// Eight elements at a time with AVX-512 (F and DQ) double arithmetic,
// elements outside its safe exponent ranges by UpdatedElement. Callable only
// where Avx512Usable() holds.
void UpdateRowAvx512(double* row, const double* pivot_row, int32_t count,
                     double factor, const PivotStep& step);
// UpdateRowAvx512 on two rows at a time, where both take the approximation
// with every b safe; other rows one at a time. Callable only where
// Avx512Usable() holds.
void UpdateRowPairAvx512(double* row0, double* row1, const double* pivot_row,
                         int32_t count, double factor0, double factor1,
                         const PivotStep& step);
// The panel update eight rows at a time, each lane a row with its own
// factor, by UpdateRowAvx512's arithmetic, the lanes it leaves by
// UpdatedElement. Callable only where Avx512Usable() holds.
void UpdatePanelAvx512(double* column, int32_t stride, int32_t width,
                       int32_t begin, int32_t end, int32_t pivot_index);

// Four elements at a time with AVX2 and FMA double arithmetic, the
// elements its certified approximation does not settle by UpdatedElement.
// Callable only where Avx2FmaUsable() holds.
void UpdateRowAvx2(double* row, const double* pivot_row, int32_t count,
                   double factor, const PivotStep& step);
// UpdateRowAvx2 on two rows at a time, where both take the approximation
// with every b safe; other rows one at a time. Callable only where
// Avx2FmaUsable() holds.
void UpdateRowPairAvx2(double* row0, double* row1, const double* pivot_row,
                       int32_t count, double factor0, double factor1,
                       const PivotStep& step);
// The panel update four rows at a time, each lane a row with its own
// factor, by UpdateRowAvx2's arithmetic, the lanes it leaves by
// UpdatedElement. Callable only where Avx2FmaUsable() holds.
void UpdatePanelAvx2(double* column, int32_t stride, int32_t width,
                     int32_t begin, int32_t end, int32_t pivot_index);

// True when the processor has AVX-512F, AVX-512DQ and FMA (which the row's
// set-up, VectorRow, takes) and the operating system saves the opmask and
// 512-bit register state.
bool Avx512Usable();

// True when the processor has AVX2 and FMA and the operating system saves
// the 256-bit register state.
bool Avx2FmaUsable();
#elif defined(__aarch64__)
// Two elements at a time with NEON and fused multiply-add double
// arithmetic, the elements its certified approximation does not settle by
// UpdatedElement. NEON is baseline on aarch64.
void UpdateRowNeon(double* row, const double* pivot_row, int32_t count,
                   double factor, const PivotStep& step);
#endif

// The update Eliminate takes: the one the build is pinned to
// (CALC_MATRIX_ROW_UPDATE), or the first of the processor's vector updates
// (on x86-64 and i386 AVX-512, then AVX2; on aarch64 NEON) that the machine
// can run, else the scalar loop, for rows long enough to gain from it; the
// scalar loop for shorter rows. Chosen once.
RowUpdates FastestRowUpdates();

#endif  // CALC_MATRIX_CORE_ROW_UPDATE_H_
