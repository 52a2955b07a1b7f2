// WideUint, an unsigned 128-bit integer for the software extended format
// and its tests: the compiler's own where it has one (64-bit targets), else
// a pair of 64-bit halves with the operations those use, the same values
// modulo 2^128.
#ifndef CALC_MATRIX_CORE_WIDE_UINT_H_
#define CALC_MATRIX_CORE_WIDE_UINT_H_

#include <cstdint>

#if defined(__SIZEOF_INT128__)

using WideUint = unsigned __int128;

#else

class WideUint {
 public:
  constexpr WideUint() = default;
  constexpr WideUint(uint64_t low) : low_(low) {}

  constexpr explicit operator uint64_t() const { return low_; }

  friend constexpr WideUint operator<<(WideUint x, int shift) {
    if (shift == 0) return x;
    if (shift >= 64) return Halves(x.low_ << (shift - 64), 0);
    return Halves((x.high_ << shift) | (x.low_ >> (64 - shift)),
                  x.low_ << shift);
  }
  friend constexpr WideUint operator>>(WideUint x, int shift) {
    if (shift == 0) return x;
    if (shift >= 64) return Halves(0, x.high_ >> (shift - 64));
    return Halves(x.high_ >> shift,
                  (x.low_ >> shift) | (x.high_ << (64 - shift)));
  }
  constexpr WideUint& operator<<=(int shift) { return *this = *this << shift; }

  friend constexpr WideUint operator|(WideUint x, WideUint y) {
    return Halves(x.high_ | y.high_, x.low_ | y.low_);
  }
  friend constexpr WideUint operator&(WideUint x, WideUint y) {
    return Halves(x.high_ & y.high_, x.low_ & y.low_);
  }
  friend constexpr WideUint operator+(WideUint x, WideUint y) {
    const uint64_t low = x.low_ + y.low_;
    return Halves(x.high_ + y.high_ + (low < x.low_), low);
  }
  friend constexpr WideUint operator-(WideUint x, WideUint y) {
    return Halves(x.high_ - y.high_ - (x.low_ < y.low_), x.low_ - y.low_);
  }
  friend constexpr WideUint operator*(WideUint x, WideUint y) {
    WideUint product = Product(x.low_, y.low_);
    product.high_ += x.high_ * y.low_ + x.low_ * y.high_;
    return product;
  }
  // Long division, a bit at a time: only the software extended format's
  // division and tests divide, and 32-bit processors have no wider divide.
  friend constexpr WideUint operator/(WideUint x, uint64_t divisor) {
    uint64_t remainder = 0;
    return DivMod(x, divisor, remainder);
  }
  friend constexpr uint64_t operator%(WideUint x, uint64_t divisor) {
    uint64_t remainder = 0;
    DivMod(x, divisor, remainder);
    return remainder;
  }

  friend constexpr bool operator==(WideUint x, WideUint y) {
    return x.high_ == y.high_ && x.low_ == y.low_;
  }
  friend constexpr bool operator<(WideUint x, WideUint y) {
    return x.high_ != y.high_ ? x.high_ < y.high_ : x.low_ < y.low_;
  }

 private:
  static constexpr WideUint Halves(uint64_t high, uint64_t low) {
    WideUint x(low);
    x.high_ = high;
    return x;
  }
  // The full product of two 64-bit halves, from their 32-bit parts.
  static constexpr WideUint Product(uint64_t x, uint64_t y) {
    const uint64_t x_low = x & 0xFFFFFFFF, x_high = x >> 32;
    const uint64_t y_low = y & 0xFFFFFFFF, y_high = y >> 32;
    const uint64_t low = x_low * y_low;
    const uint64_t middle1 = x_high * y_low, middle2 = x_low * y_high;
    const uint64_t middle =
        (low >> 32) + (middle1 & 0xFFFFFFFF) + (middle2 & 0xFFFFFFFF);
    return Halves(
        x_high * y_high + (middle1 >> 32) + (middle2 >> 32) + (middle >> 32),
        (middle << 32) | (low & 0xFFFFFFFF));
  }
  static constexpr WideUint DivMod(WideUint x, uint64_t divisor,
                                   uint64_t& remainder) {
    WideUint quotient;
    remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
      // The remainder stays below the divisor, so doubling it overflows 64
      // bits only when the result is at least the divisor.
      const bool carry = (remainder >> 63) != 0;
      remainder = (remainder << 1) | static_cast<uint64_t>((x >> bit) & 1);
      quotient <<= 1;
      if (carry || remainder >= divisor) {
        remainder -= divisor;
        quotient.low_ |= 1;
      }
    }
    return quotient;
  }

  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

#endif

#endif  // CALC_MATRIX_CORE_WIDE_UINT_H_
