// What both vector row updates derive from a row's factor and its pivot
// step before its first element: whether the vector arithmetic may take the
// row at all, the ratio its certified approximation starts from, and which
// elements of the pivot row keep the products and quotients in the ranges
// where that arithmetic is proven (see core/row_update_avx512.cc).
#ifndef CALC_MATRIX_CORE_VECTOR_ROW_H_
#define CALC_MATRIX_CORE_VECTOR_ROW_H_

#include <cstdint>

#include "core/row_update.h"
#include "core/sse2_math.h"

struct VectorRow {
  // Computed in the SSE2 unit on every x86 processor (core/sse2_math.h), so
  // callable there only where the processor has SSE2.
  CALC_MATRIX_SSE2_MATH VectorRow(double factor, const PivotStep& step);

  // False when the x87 loop takes the whole row: a pivot outside
  // [2^-1000, 2^1000) (step.vector_pivot), an infinite or NaN factor.
  bool vector = false;
  // Whether the certified approximation applies: |factor| in
  // [2^-900, 2^1000) and |factor / pivot| in [2^-960, 2^960]. Without it
  // the fields below keep their initial values (no b safe), and the row
  // is left to the x87 loop.
  bool approximate = false;
  // Whether a row of `count` elements is better left to the x87 loop: no
  // approximation, or more than one b in 16 that may be unsafe. A vector
  // update redoes each lane of an unsafe b one at a time, after its
  // vector; quotients below the normal range cost it microcode too.
  bool LeftToX87(int32_t count) const {
    return !approximate || unsafe_b > count / 16;
  }
  // -(high + low) = -factor / pivot to about 2^-100: high = RN(f r) is
  // f / p to 2^-51, low = RN(RN(f - high p) r) the rest (for |f| >= 2^-900
  // the remainder has no underflow, and low stays normal).
  double minus_ratio_high = 0, minus_ratio_low = 0;
  // Whether every b of the surveyed pivot row is nonzero and keeps |f b|
  // within [step.least_product, step.greatest_product].
  bool every_b_safe = false;
  // Otherwise, with the approximation, the magnitudes of b that do:
  // [b_low, b_high], b_low above zero, both finite; left at zero when
  // every b is safe.
  double b_low = 0, b_high = 0;
  // The nonzero b of the surveyed pivot row in the bins of 16 binades
  // (PivotStep::nonzero_at_or_below) that reach beyond [b_low, b_high]:
  // every unsafe nonzero b, and some safe ones near the bounds; 0 when
  // every b is safe or the pivot row is unsurveyed.
  int32_t unsafe_b = 0;
};

#endif  // CALC_MATRIX_CORE_VECTOR_ROW_H_
