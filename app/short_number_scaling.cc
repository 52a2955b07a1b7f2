#include "app/short_number_scaling.h"

#include <array>
#include <cstring>

namespace {

using uint128 = unsigned __int128;

constexpr int kLargestExactPower = 27;  // 5^27 < 2^63

constexpr uint64_t High(uint128 x) { return static_cast<uint64_t>(x >> 64); }
constexpr uint64_t Low(uint128 x) { return static_cast<uint64_t>(x); }

constexpr std::array<uint64_t, kLargestExactPower + 1> MakePowersOfFive() {
  std::array<uint64_t, kLargestExactPower + 1> table{};
  uint64_t p = 1;
  for (int e = 0; e <= kLargestExactPower; ++e, p *= 5) table[e] = p;
  return table;
}

constexpr std::array<uint64_t, kLargestExactPower + 1> kPowersOfFive =
    MakePowersOfFive();

// Number of bits of x (0 for 0).
constexpr int BitLength(uint128 x) {
  return x == 0 ? 0
         : High(x) != 0
             ? 128 - __builtin_clzll(High(x))
             : 64 - __builtin_clzll(Low(x));
}

// The reciprocal of 10^m as a 128-bit integer with its top bit set:
// floor(2^(127 + q) / 10^m), where q is the bit length of 10^m. Found by
// long division, one quotient bit at a time.
struct Reciprocal {
  uint128 value;
  int q;
};

constexpr Reciprocal MakeReciprocal(int m) {
  uint128 divisor = 1;
  for (int i = 0; i < m; ++i) divisor *= 10;
  const int q = BitLength(divisor);
  uint128 quotient = 0, remainder = 0;
  for (int bit = 127 + q; bit >= 0; --bit) {
    remainder = remainder * 2 + (bit == 127 + q ? 1 : 0);
    quotient = quotient * 2;
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient += 1;
    }
  }
  return {quotient, q};
}

constexpr std::array<Reciprocal, kLargestExactPower + 1> MakeReciprocals() {
  std::array<Reciprocal, kLargestExactPower + 1> table{};
  for (int m = 1; m <= kLargestExactPower; ++m) table[m] = MakeReciprocal(m);
  return table;
}

constexpr std::array<Reciprocal, kLargestExactPower + 1> kReciprocals =
    MakeReciprocals();

static_assert(High(kReciprocals[1].value) >> 63 == 1 &&
                  High(kReciprocals[kLargestExactPower].value) >> 63 == 1,
              "reciprocals are normalized");

// The double nearest (ties to even) to the 64-bit rounding of a value:
// (significand + round_up) * 2^exponent, where the significand has its top
// bit set and the result is a normal double. Free of branches, since the
// bits that decide both roundings are as good as random.
double RoundToDouble(uint64_t significand, uint64_t round_up, int exponent,
                     bool negative) {
  // The 64-bit rounding may carry out of the low 11 bits, even into a 54th
  // bit (kept = 2^53); the second rounding may too.
  const uint64_t low_bits = (significand & 0x7FF) + round_up;
  uint64_t kept = (significand >> 11) + (low_bits >> 11);
  const uint64_t dropped = low_bits & 0x7FF;
  kept += (dropped + (kept & 1)) > 0x400;  // to nearest, ties to even
  // kept holds the leading bit at 2^52 (or, after a carry, 2^53): adding it
  // to the exponent field one below moves the carry into the exponent.
  const uint64_t biased_exponent = static_cast<uint64_t>(exponent + 63 + 1023);
  const uint64_t bits = (static_cast<uint64_t>(negative) << 63) |
                        (((biased_exponent - 1) << 52) + kept);
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

}  // namespace

bool ScaleShortNumber(uint64_t digits, int k, bool negative, double& value) {
  if (k < -kLargestExactPower || k > kLargestExactPower) return false;
  if (digits == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }

  uint64_t significand;  // top bit set
  uint64_t round_up;     // 1 when the 64-bit rounding goes up from it
  int exponent;          // N * 10^k is about significand * 2^exponent
  if (k >= 0) {
    // N * 5^k < 2^127 is exact; 2^k only moves the exponent.
    const uint128 product = static_cast<uint128>(digits) * kPowersOfFive[k];
    const int length = BitLength(product);
    exponent = k + length - 64;
    if (length <= 64) {
      significand = Low(product) << (64 - length);
      round_up = 0;
    } else {
      const int shift = length - 64;
      significand = static_cast<uint64_t>(product >> shift);
      const uint128 rest = product & ((uint128{1} << shift) - 1);
      const uint128 half = uint128{1} << (shift - 1);
      round_up = rest > half || (rest == half && (significand & 1) != 0);
    }
  } else {
    // N normalized to the top bit times the reciprocal: 192 bits that fall
    // short of the exact quotient by less than 2^64 units of the last.
    const Reciprocal& reciprocal = kReciprocals[-k];
    const int leading_zeros = __builtin_clzll(digits);
    const uint64_t normalized = digits << leading_zeros;
    const uint128 low_product =
        static_cast<uint128>(normalized) * Low(reciprocal.value);
    const uint128 upper = static_cast<uint128>(normalized) *
                              High(reciprocal.value) +
                          High(low_product);
    uint64_t high = High(upper), middle = Low(upper);
    const uint64_t low = Low(low_product);
    // The product has 191 or 192 bits: shift its leading bit to the top.
    const uint64_t shift = (high >> 63) ^ 1;
    high = high << shift | ((middle >> 63) & shift);
    middle = middle << shift | ((low >> 63) & shift);
    // The 64 bits behind the significand decide its rounding. Just below
    // one half, the shortfall may hide a quotient at or above it. An exact
    // half cannot occur: a quotient N / 10^m with a finite binary expansion
    // has 5^m dividing N and so fits in 64 bits.
    if (middle >> 1 == (uint64_t{1} << 62) - 1) return false;
    significand = high;
    round_up = middle >> 63;
    exponent = 1 - static_cast<int>(shift) - leading_zeros - reciprocal.q;
  }
  value = RoundToDouble(significand, round_up, exponent, negative);
  return true;
}
