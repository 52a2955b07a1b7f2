// The program's extended values (core/extended.h) as long double and back,
// for tests that state extended values as long double literals. On x86-64
// long double is the x87 unit's format itself; on aarch64 it is IEEE
// binary128, whose exponent range is the same and whose significand is
// wider, so it holds every extended value, subnormals included, exactly.
#ifndef CALC_MATRIX_TESTS_SUPPORT_EXTENDED_LONG_DOUBLE_H_
#define CALC_MATRIX_TESTS_SUPPORT_EXTENDED_LONG_DOUBLE_H_

#include "core/extended.h"

// The same number; a NaN stays a NaN of the same sign.
long double LongDoubleOfExtended(Extended x);

// The extended value nearest to x (ties to even), which is x itself for a
// value of the extended format: any long double on x86-64.
Extended ExtendedOfLongDouble(long double x);

#endif  // CALC_MATRIX_TESTS_SUPPORT_EXTENDED_LONG_DOUBLE_H_
