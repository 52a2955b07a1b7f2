/*
 * Checks the power-of-ten tables and ScaleByPowerOfTen for exact results, not within a tolerance.
 * BigNatural builds each power without rounding, NearestExtended rounds it to 64 bits, and
 * Decompose brings the table entry to the same form, so both compare as integers. The scaling
 * tests then take the tables as correct and repeat the multiplications or divisions in the
 * expected order. All of this relies on a long double with a 64-bit significand.
 */
#include "app/decimal_scale.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

#include "app/pow10_table.inc"

// A non-negative integer of any size, in 32-bit limbs, least significant
// first: just enough to hold exact powers of ten.
class BigNatural {
 public:
  explicit BigNatural(uint32_t value) : limbs_{value} {}

  void MultiplyBy(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is still below 2^64.
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }

  // The top limb must not be 0, for which __builtin_clz is undefined; starting at 1 and
  // multiplying by 10 keeps it so. Limbs {0, 1} give 32 + (32 - 31) = 33.
  int BitLength() const {
    return static_cast<int>(limbs_.size() - 1) * 32 +
           (32 - __builtin_clz(limbs_.back()));
  }

  bool Bit(int index) const {
    // Bits below the number read as 0, which lets NearestExtended pad a value shorter than 64
    // bits.
    if (index < 0) return false;
    return (limbs_[static_cast<size_t>(index / 32)] >> (index % 32)) & 1;
  }

  bool AnyBitBelow(int index) const {
    for (int i = 0; i < index; ++i) {
      if (Bit(i)) return true;
    }
    return false;
  }

 private:
  std::vector<uint32_t> limbs_;
};

struct Extended {
  uint64_t significand;  // top bit set
  int exponent;          // value = significand * 2^exponent
  bool exact;
};

// The extended value nearest to `n`, ties to even.
Extended NearestExtended(const BigNatural& n) {
  // Negative for short numbers: 10 has 4 bits, so shift is -60 and the significand becomes 10 *
  // 2^60.
  const int shift = n.BitLength() - 64;
  uint64_t significand = 0;
  for (int i = 63; i >= 0; --i) {
    significand = (significand << 1) | (n.Bit(shift + i) ? 1 : 0);
  }
  if (shift <= 0) return {significand, shift, true};
  const bool half = n.Bit(shift - 1);
  const bool sticky = n.AnyBitBelow(shift - 1);
  int exponent = shift;
  // Above half rounds up; exactly half rounds up only when the significand is odd.
  if (half && (sticky || (significand & 1))) {
    ++significand;
    // An all-ones significand wraps to 0; 2^64 is then written as 2^63 with the exponent one
    // higher.
    if (significand == 0) {  // carried out of the top bit
      significand = uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent, !half && !sticky};
}

// Needs a positive, finite value. For 1.0, frexp gives 0.5 and exponent 1, hence 2^63 and -63, the
// same as NearestExtended for 1.
Extended Decompose(long double value) {
  int exponent = 0;
  const long double fraction = std::frexp(value, &exponent);  // [0.5, 1)
  return {static_cast<uint64_t>(std::ldexp(fraction, 64)), exponent - 64,
          true};
}

TEST(PowerOfTenTable, EveryEntryIsTheNearestExtendedValue) {
  struct Table {
    const long double* entries;
    int count;
    int step;
  };
  // Entry i of a table is 10^(i * step), so the last table ends at 10^(9 * 512) = 10^4608.
  const Table tables[] = {{kPow10Units, 32, 1},
                          {kPow10ThirtyTwos, 16, 32},
                          {kPow10FiveTwelves, 10, 512}};
  for (const Table& table : tables) {
    BigNatural power(1);
    int power_exponent = 0;
    for (int i = 0; i < table.count; ++i) {
      // The power is carried on from the previous entry, not rebuilt from 1.
      for (; power_exponent < i * table.step; ++power_exponent) {
        power.MultiplyBy(10);
      }
      const Extended expected = NearestExtended(power);
      const Extended actual = Decompose(table.entries[i]);
      EXPECT_EQ(actual.significand, expected.significand)
          << "10^" << power_exponent;
      EXPECT_EQ(actual.exponent, expected.exponent) << "10^" << power_exponent;
      // 10^27 = 2^27 * 5^27, and 5^27 fits in 64 bits; 5^28 does not, so every later power is
      // rounded.
      EXPECT_EQ(expected.exact, power_exponent <= 27)
          << "10^" << power_exponent;
    }
  }
}

TEST(PowerOfTenTable, SmallPowersAreExactIntegers) {
  uint64_t power = 1;
  // 10^19 is the last power below 2^64. The final step wraps the unsigned value, which is not used
  // again.
  for (int k = 0; k <= 19; ++k, power *= 10) {
    EXPECT_EQ(kPow10Units[k], static_cast<long double>(power)) << k;
    EXPECT_EQ(ScaleByPowerOfTen(1.0L, k), static_cast<long double>(power));
  }
  // 10^20 .. 10^27 are representable, so this product of exact values is
  // exact too.
  for (int k = 20; k <= 27; ++k) {
    const long double exact = kPow10Units[19] * kPow10Units[k - 19];
    EXPECT_EQ(kPow10Units[k], exact) << k;
    EXPECT_EQ(ScaleByPowerOfTen(1.0L, k), exact) << k;
  }
}

TEST(ScaleByPowerOfTen, AppliesTheFactorsInOrderRoundingEachStep) {
  const long double v = 1.2345678901234567891L;
  struct Case {
    int k;
    int units;
    int thirty_twos;
    int five_twelves;
  };
  // Each k is units + 32 * thirty_twos + 512 * five_twelves: 4999 = 7 + 384 + 4608.
  const Case cases[] = {
      {1, 1, 0, 0},      {31, 31, 0, 0},    {32, 0, 1, 0},
      {33, 1, 1, 0},     {511, 31, 15, 0},  {512, 0, 0, 1},
      {1000, 8, 15, 1},  {4999, 7, 12, 9},  {4608, 0, 0, 9},
  };
  for (const Case& c : cases) {
    // Volatile forces each intermediate result to be stored, so the steps are neither merged nor
    // reordered.
    volatile long double up = v;
    up = up * kPow10Units[c.units];
    if (c.thirty_twos != 0) up = up * kPow10ThirtyTwos[c.thirty_twos];
    if (c.five_twelves != 0) up = up * kPow10FiveTwelves[c.five_twelves];
    EXPECT_EQ(ScaleByPowerOfTen(v, c.k), up) << c.k;

    volatile long double down = v;
    // Divides by the exact factor where there is one; multiplying by an inverse such as 0.1 would
    // add a rounding.
    down = down / kPow10Units[c.units];
    if (c.thirty_twos != 0) down = down / kPow10ThirtyTwos[c.thirty_twos];
    if (c.five_twelves != 0) down = down / kPow10FiveTwelves[c.five_twelves];
    EXPECT_EQ(ScaleByPowerOfTen(v, -c.k), down) << -c.k;
  }
  EXPECT_EQ(ScaleByPowerOfTen(v, 0), v);
}

TEST(ScaleByPowerOfTen, EdgesOfTheRange) {
  // -5119 still divides (1e200 / 1e5119 is a small extended subnormal);
  // from -5120 on the result is zero outright.
  EXPECT_GT(ScaleByPowerOfTen(1e200L, -5119), 0.0L);
  // 1e-4920 is still representable, so this zero comes from the limit on k, not from underflow.
  EXPECT_EQ(ScaleByPowerOfTen(1e200L, -5120), 0.0L);
  // The smallest int, which has no positive counterpart in an int.
  EXPECT_EQ(ScaleByPowerOfTen(1e200L, -2147483647 - 1), 0.0L);
  EXPECT_TRUE(std::isinf(ScaleByPowerOfTen(1.0L, 4933)));
  // Past 10^4608 the largest factor is applied again.
  const long double tiny = 0x1p-16000L;
  // 5120 = 4608 + 512, so entry 9 comes before entry 1. As 2^-16000 is about 10^-4816, the steps
  // reach about 10^-208 and then 10^303, both in range.
  volatile long double expected = tiny * kPow10FiveTwelves[9];
  expected = expected * kPow10FiveTwelves[1];
  EXPECT_EQ(ScaleByPowerOfTen(tiny, 5120), expected);
}

}  // namespace
