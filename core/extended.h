// The 80-bit extended format the program computes in: the x87 unit's long
// double, or, in a build configured with CALC_MATRIX_EXTENDED=soft (which
// defines CALC_MATRIX_EXTENDED_SOFT), its exact software emulation
// SoftExtended. Both give the same bits for every operation the program
// uses; the helpers below have one name for both, so that the program's
// expressions keep their form.
#ifndef CALC_MATRIX_CORE_EXTENDED_H_
#define CALC_MATRIX_CORE_EXTENDED_H_

#include <cstdint>

#if defined(CALC_MATRIX_EXTENDED_SOFT)

#include "core/soft_extended.h"

using Extended = SoftExtended;

// An extended constant, given both as a long double literal and as its
// encoding (sign and biased exponent, significand); generated tables use it
// so that both builds hold the same values.
#define EXTENDED_CONSTANT(literal, sign_exponent, significand) \
  SoftExtended::FromBits(sign_exponent, significand)

// Exact conversions.
inline Extended ExtendedOf(double d) { return SoftExtended::FromDouble(d); }
inline Extended ExtendedOfUnsigned(unsigned u) {
  return SoftExtended::FromUint64(u);
}
inline Extended ExtendedOfUint64(uint64_t u) {
  return SoftExtended::FromUint64(u);
}
// The store to double, rounded to nearest; beyond the double range it gives
// an infinity and sets the overflow flag.
inline double ToDouble(Extended x) { return x.ToDouble(); }
// The integer part of a value in [0, 2^64).
inline uint64_t TruncatedToUint64(Extended x) { return x.TruncatedToUint64(); }

// Clears the sticky exception flags of the extended arithmetic; the overflow
// flag is then set by the first store to double beyond the double range.
inline void ClearExtendedFlags() { ClearSoftExtendedFlags(); }
inline bool ExtendedOverflowFlagSet() {
  return (SoftExtendedFlags() & kSoftOverflow) != 0;
}

#else

#include "runtime/fpu_mode.h"

using Extended = long double;

#define EXTENDED_CONSTANT(literal, sign_exponent, significand) literal

inline Extended ExtendedOf(double d) { return d; }
inline Extended ExtendedOfUnsigned(unsigned u) { return u; }
inline Extended ExtendedOfUint64(uint64_t u) {
  return static_cast<long double>(u);
}
inline double ToDouble(Extended x) { return static_cast<double>(x); }
inline uint64_t TruncatedToUint64(Extended x) {
  return static_cast<uint64_t>(x);
}
constexpr bool IsInf(Extended x) { return __builtin_isinf(x); }

inline void ClearExtendedFlags() { ClearFpuFlags(); }
inline bool ExtendedOverflowFlagSet() { return FpuOverflowFlagSet(); }

#endif

#endif  // CALC_MATRIX_CORE_EXTENDED_H_
