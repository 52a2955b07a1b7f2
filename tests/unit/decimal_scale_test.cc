#include "app/decimal_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/extended_long_double.h"

namespace {

#include "app/pow10_table.inc"

// The program's scaling of an extended value given as long double,
// whichever format the build computes in.
long double Scaled(long double v, int k) {
  return LongDoubleOfExtended(ScaleByPowerOfTen(ExtendedOfLongDouble(v), k));
}

// A non-negative integer of any size, in 32-bit limbs, least significant
// first: just enough to hold exact powers of ten.
class BigNatural {
 public:
  explicit BigNatural(uint32_t value) : limbs_{value} {}

  void MultiplyBy(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }

  int BitLength() const {
    return static_cast<int>(limbs_.size() - 1) * 32 +
           (32 - __builtin_clz(limbs_.back()));
  }

  bool Bit(int index) const {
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

struct Rounded {
  uint64_t significand;  // top bit set
  int exponent;          // value = significand * 2^exponent
  bool exact;
};

// The extended value nearest to `n`, ties to even.
Rounded NearestExtended(const BigNatural& n) {
  const int shift = n.BitLength() - 64;
  uint64_t significand = 0;
  for (int i = 63; i >= 0; --i) {
    significand = (significand << 1) | (n.Bit(shift + i) ? 1 : 0);
  }
  if (shift <= 0) return {significand, shift, true};
  const bool half = n.Bit(shift - 1);
  const bool sticky = n.AnyBitBelow(shift - 1);
  int exponent = shift;
  if (half && (sticky || (significand & 1))) {
    ++significand;
    if (significand == 0) {  // carried out of the top bit
      significand = uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent, !half && !sticky};
}

Rounded Decompose(long double value) {
  int exponent = 0;
  const long double fraction = std::frexp(value, &exponent);  // [0.5, 1)
  return {static_cast<uint64_t>(std::ldexp(fraction, 64)), exponent - 64, true};
}

TEST(PowerOfTenTable, EveryEntryIsTheNearestExtendedValue) {
  struct Table {
    const Extended* entries;
    int count;
    int step;
  };
  const Table tables[] = {{kPow10Units, 32, 1},
                          {kPow10ThirtyTwos, 16, 32},
                          {kPow10FiveTwelves, 10, 512}};
  for (const Table& table : tables) {
    BigNatural power(1);
    int power_exponent = 0;
    for (int i = 0; i < table.count; ++i) {
      for (; power_exponent < i * table.step; ++power_exponent) {
        power.MultiplyBy(10);
      }
      const Rounded expected = NearestExtended(power);
      const Rounded actual = Decompose(LongDoubleOfExtended(table.entries[i]));
      EXPECT_EQ(actual.significand, expected.significand)
          << "10^" << power_exponent;
      EXPECT_EQ(actual.exponent, expected.exponent) << "10^" << power_exponent;
      EXPECT_EQ(expected.exact, power_exponent <= 27)
          << "10^" << power_exponent;
    }
  }
}

TEST(PowerOfTenTable, SmallPowersAreExactIntegers) {
  uint64_t power = 1;
  for (int k = 0; k <= 19; ++k, power *= 10) {
    EXPECT_EQ(LongDoubleOfExtended(kPow10Units[k]),
              static_cast<long double>(power))
        << k;
    EXPECT_EQ(Scaled(1.0L, k), static_cast<long double>(power));
  }
  // 10^20 .. 10^27 are representable, so this product of exact values is
  // exact too.
  for (int k = 20; k <= 27; ++k) {
    const long double exact = LongDoubleOfExtended(kPow10Units[19]) *
                              LongDoubleOfExtended(kPow10Units[k - 19]);
    EXPECT_EQ(LongDoubleOfExtended(kPow10Units[k]), exact) << k;
    EXPECT_EQ(Scaled(1.0L, k), exact) << k;
  }
}

constexpr long double kInfinity = __builtin_infl();
constexpr long double kV = 0xD6F8E3A1B2C4D5E7P-63L;
constexpr long double kTiny = 0x1P-16000L;

// Results made outside the program by tools/gen_scale_cases.py: exact
// rational arithmetic in Python, each factor the extended value nearest to
// its power of ten, each multiplication or division rounded to the nearest
// extended value (gradual underflow, infinity beyond the range). They
// cover each factor table alone and together, repeated 10^4608 steps, the
// subnormal end and both ends of the range.
TEST(ScaleByPowerOfTen, GivesTheResultsOfExactArithmeticRoundedAtEachStep) {
  struct Case {
    long double v;
    int k;
    long double expected;
  };
  const Case cases[] = {
      {kV, 1, 0x865B8E450FBB05BP-55L},
      {kV, 31, 0xD3FA9E5465EF06BCP+40L},
      {kV, 32, 0x847CA2F4BFB56436P+44L},
      {kV, 33, 0xA59BCBB1EFA2BD43P+47L},
      {kV, 511, 0x98902C10A8F384ECP+1635L},
      {kV, 512, 0xBEB43714D3306629P+1638L},
      {kV, 1000, 0xCC853C9BC4012899P+3259L},
      {kV, 4608, 0x9249BAD83772C754P+15245L},
      {kV, 4931, 0x908D3FFC28F23DA9P+16318L},
      {kV, 4999, kInfinity},
      {kV, -1, 0x55FD27DA4781EF29P-65L},
      {kV, -31, 0xDA01FAE1C0B0786DP-166L},
      {kV, -32, 0xAE67FBE7CD59F9FP-165L},
      {kV, -33, 0x8B86631FD77B2E59P-172L},
      {kV, -511, 0x4BBA4D2639B3CD25P-1759L},
      {kV, -512, 0x792A1509F5EC7B6DP-1763L},
      {kV, -1000, 0xE1F5470E26F9FCB7P-3385L},
      {kV, -4608, 0x4EF9E53C540B8D99P-15369L},
      {kV, -4931, 0x13FB2F3B1C7D0C87P-16440L},
      {kV, -4999, 0.0L},
      {kV, -4950, 0x5P-16445L},
      {kV, -4951, 0.0L},
      {kV, -5119, 0.0L},
      {kTiny, 5120, 0x9A8A7EF0FED3AB23P+945L},
      {kTiny, 9300, 0xF4179B2D5B55BD34P+14830L},
  };
  for (const Case& c : cases) {
    const long double result = Scaled(c.v, c.k);
    EXPECT_EQ(result, c.expected) << c.k;
    EXPECT_EQ(std::signbit(result), std::signbit(c.expected)) << c.k;
  }
  EXPECT_EQ(Scaled(kV, 0), kV);
}

TEST(ScaleByPowerOfTen, EdgesOfTheRange) {
  // -5119 still divides (1e200 / 1e5119 is a small extended subnormal);
  // from -5120 on the result is zero outright.
  EXPECT_GT(Scaled(1e200L, -5119), 0.0L);
  EXPECT_EQ(Scaled(1e200L, -5120), 0.0L);
  EXPECT_EQ(Scaled(1e200L, -2147483647 - 1), 0.0L);
  EXPECT_TRUE(std::isinf(Scaled(1.0L, 4933)));
}

}  // namespace
