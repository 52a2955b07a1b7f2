// The x87 80-bit extended format computed in software, for processors
// without an x87 unit.
//
// A SoftExtended holds the very bits of an x87 extended value: a sign, a
// 15-bit biased exponent and a 64-bit significand whose integer bit is
// explicit. Every operation here gives the bits the x87 unit gives in the
// mode the program runs in (64-bit precision control, round to nearest with
// ties to even, every exception masked), for every operand the unit itself
// can produce:
//
// - addition, subtraction, multiplication and division, each rounded once
//   to 64 bits over the whole exponent range, gradual underflow included
//   (tiny results are extended denormals, rounded once at their own
//   precision, as the unit writes them with underflow masked);
// - exact conversions from double, int64_t and uint64_t, and the store to
//   double, rounded once more to 53 bits with double subnormals;
// - signed zeros (x - x is +0), infinities, and NaNs as the unit makes
//   them: a NaN operand comes out quiet, of two NaNs the one with the
//   greater significand (the positive one of equal significands), and an
//   invalid operation gives the negative quiet NaN with significand
//   0xC000000000000000;
// - the unit's sticky invalid-operation, division-by-zero and overflow
//   flags (below). Underflow, inexact and denormal-operand flags are not
//   kept: with those conditions masked the program never reads them.
//
// The encodings the unit never produces (pseudo-denormals, unnormals,
// pseudo-infinities and pseudo-NaNs) are outside this contract.
#ifndef CALC_MATRIX_CORE_SOFT_EXTENDED_H_
#define CALC_MATRIX_CORE_SOFT_EXTENDED_H_

#include <cstdint>

class SoftExtended {
 public:
  // +0.
  constexpr SoftExtended() = default;

  // The value of an 80-bit encoding: sign and biased exponent in the 16
  // bits of `sign_exponent`, as the unit stores them in memory.
  static constexpr SoftExtended FromBits(uint16_t sign_exponent,
                                         uint64_t significand) {
    SoftExtended x;
    x.sign_exponent_ = sign_exponent;
    x.significand_ = significand;
    return x;
  }
  // Exact. A signalling NaN comes out quiet and sets the invalid flag, as
  // the unit's load of a double does.
  static SoftExtended FromDouble(double d);
  static SoftExtended FromInt64(int64_t i);
  static SoftExtended FromUint64(uint64_t u);

  constexpr uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr uint64_t significand() const { return significand_; }

  // The store to double: rounded to nearest double, ties to even, with
  // subnormals. A finite value whose rounding lies beyond the double range
  // gives an infinity and sets the overflow flag; a signalling NaN gives a
  // quiet one and sets the invalid flag.
  double ToDouble() const;
  // The integer part of a value in [0, 2^64) (the integer conversion of
  // C++); for other values the result is unspecified.
  uint64_t TruncatedToUint64() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  // Flips the sign, of a NaN too, as the unit does.
  constexpr SoftExtended operator-() const {
    return FromBits(static_cast<uint16_t>(sign_exponent_ ^ 0x8000),
                    significand_);
  }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // Ordered comparisons of values: -0 equals +0, a NaN equals nothing,
  // not even itself. They set no flag.
  friend bool operator==(SoftExtended a, SoftExtended b);
  friend bool operator<(SoftExtended a, SoftExtended b);
  friend bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator<=(SoftExtended a, SoftExtended b) {
    return a < b || a == b;
  }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }

 private:
  uint64_t significand_ = 0;
  uint16_t sign_exponent_ = 0;
};

// The sign cleared, of a NaN too.
constexpr SoftExtended Abs(SoftExtended x) {
  return SoftExtended::FromBits(x.sign_exponent() & 0x7FFF, x.significand());
}
constexpr bool IsInf(SoftExtended x) {
  return (x.sign_exponent() & 0x7FFF) == 0x7FFF &&
         x.significand() == uint64_t{1} << 63;
}
constexpr bool IsNaN(SoftExtended x) {
  return (x.sign_exponent() & 0x7FFF) == 0x7FFF &&
         x.significand() != uint64_t{1} << 63;
}

// The sticky exception flags of the emulation, in the bit positions of the
// x87 status word. Like the unit's, they are only ever set by operations
// and stay set until cleared; one set per thread.
enum SoftExtendedFlag : unsigned {
  kSoftInvalid = 0x01,
  kSoftDivideByZero = 0x04,
  kSoftOverflow = 0x08,
};
unsigned SoftExtendedFlags();
void ClearSoftExtendedFlags();

#endif  // CALC_MATRIX_CORE_SOFT_EXTENDED_H_
