#include "tests/support/row_update_sampling.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/row_update_internal.h"

namespace row_update_sampling {
namespace {

// Operands of the kinds each spread asks for.
class Draw : public Operands {
 public:
  using Operands::Operands;

  // Any finite double, the exponent field uniform.
  double Finite() {
    const uint64_t exponent = Below(2047);
    const uint64_t fraction = Next() >> 12;
    const uint64_t sign = Next() & (uint64_t{1} << 63);
    return std::bit_cast<double>(sign | exponent << 52 | fraction);
  }

  // A random odd integer of 1 to 12 bits, times 2^exponent, either sign.
  double FewBits(int exponent_low, int exponent_high) {
    const int bits = Between(1, 12);
    const double integer =
        static_cast<double>((Next() >> (64 - bits)) | 1 | (1u << (bits - 1)));
    return Sign(std::ldexp(integer, Between(exponent_low, exponent_high)));
  }

  // Mostly the spread's element, now and then a zero.
  double Element(Spread spread) {
    if (Below(64) == 0) return Sign(0.0);
    return Operand(spread, 8);
  }

  double Factor(Spread spread) { return Operand(spread, 4); }

  // An element or factor of the spread; with reciprocal pivots, half of them
  // have few bits and an exponent within +-few_bits_exponent.
  double Operand(Spread spread, int few_bits_exponent) {
    switch (spread) {
      case Spread::kTypical:
        return Typical(-6, 6);
      case Spread::kWholeRange:
        return Finite();
      case Spread::kReciprocalPivots:
        return (Next() & 1) ? FewBits(-few_bits_exponent, few_bits_exponent)
                            : Typical(-4, 4);
    }
    return 0.0;
  }

  double Pivot(Spread spread) {
    switch (spread) {
      case Spread::kTypical:
        return Typical(-6, 6);
      case Spread::kWholeRange: {
        double pivot;
        do pivot = Finite();
        while (pivot == 0.0);
        return pivot;
      }
      case Spread::kReciprocalPivots:
        return Sign(std::ldexp(1.0 / static_cast<double>(Between(3, 99)),
                               Between(-8, 8)));
    }
    return 1.0;
  }
};

uint64_t BitsOf(double value) { return std::bit_cast<uint64_t>(value); }

}  // namespace

Outcome Compare(const std::vector<RowUpdate>& updates, Spread spread,
                uint64_t seed, uint64_t elements) {
  Draw draw(seed);
  Outcome outcome;
  // One spare element in front, so that rows start at every alignment.
  std::vector<double> row(65), pivot_row(65), expected(65);
  while (outcome.elements < elements) {
    const int count = draw.Between(1, 64);
    const int offset = draw.Between(0, 1);
    const double factor = draw.Factor(spread);
    const double pivot = draw.Pivot(spread);
    for (int j = 0; j < count; ++j) {
      row[offset + j] = draw.Element(spread);
      pivot_row[offset + j] = draw.Element(spread);
      expected[j] = UpdatedElement(row[offset + j], ExtendedOf(factor),
                                   pivot_row[offset + j], ExtendedOf(pivot));
    }
    // Rows in turn with the pivot row surveyed (as Eliminate does) or not,
    // and by each update.
    const PivotStep step =
        (count & 1) ? PivotStep(pivot, pivot_row.data() + offset, count)
                    : UnsurveyedPivotStep(pivot);
    const std::vector<double> before(row);
    updates[(count >> 1) % updates.size()](
        row.data() + offset, pivot_row.data() + offset, count, factor, step);
    for (int j = 0; j < count; ++j) {
      if (BitsOf(row[offset + j]) == BitsOf(expected[j])) continue;
      if (outcome.mismatches++ == 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "a=%a b=%a factor=%a pivot=%a: x87 %a, vector %a",
                      before[offset + j], pivot_row[offset + j], factor,
                      step.pivot, expected[j], row[offset + j]);
        outcome.first_mismatch = text;
      }
    }
    outcome.elements += static_cast<uint64_t>(count);
  }
  return outcome;
}

}  // namespace row_update_sampling
