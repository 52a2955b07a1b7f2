// Random samples of row updates: the vector update against the x87
// expression, element by element, bit for bit. Shared by the unit test and
// by the long-running soak program.
#ifndef CALC_MATRIX_TESTS_SUPPORT_ROW_UPDATE_SAMPLING_H_
#define CALC_MATRIX_TESTS_SUPPORT_ROW_UPDATE_SAMPLING_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/row_update.h"
#include "tests/support/equation_file.h"

namespace row_update_sampling {

// Operands drawn from one seeded generator, so that every run draws the
// same ones.
class Operands {
 public:
  explicit Operands(uint64_t seed) : random_(seed) {}

  uint64_t Next() { return random_.Next(); }
  uint64_t Below(uint64_t bound) { return random_.Below(bound); }
  int Between(int low, int high) {
    return low + static_cast<int>(random_.Below(high - low + 1));
  }
  double Sign(double value) { return (Next() & 1) ? -value : value; }
  // A random 53-bit significand in [1, 2).
  double Significand() {
    return 1.0 + std::ldexp(static_cast<double>(Next() >> 12), -52);
  }
  // A random significand times 2^exponent, the exponent in
  // [exponent_low, exponent_high], either sign.
  double Typical(int exponent_low = -8, int exponent_high = 8) {
    return Sign(
        std::ldexp(Significand(), Between(exponent_low, exponent_high)));
  }

 private:
  equation_file::Random random_;
};

// How the operands of a sample are drawn.
enum class Spread {
  // Significands at random, exponents within a few binades of 1.
  kTypical,
  // Every finite double equally likely per exponent field, subnormals and
  // zeros included, so the ends of the double range and every fallback.
  kWholeRange,
  // Pivots 1/k rounded to double, times a power of two, against elements of
  // few significant bits: the quotients that come closest to the midpoints
  // of the 64-bit grid.
  kReciprocalPivots,
};

struct Outcome {
  uint64_t elements = 0;
  uint64_t mismatches = 0;
  // Operands and both results of the first mismatch, for the report.
  std::string first_mismatch;
};

// A form for two rows at a time as a one-row update: the row goes with a
// copy of itself, updated by the same factor, so that the pair form meets
// every case a one-row update does.
template <RowPairUpdate kPair>
void UpdateRowInPairs(double* row, const double* pivot_row, int32_t count,
                      double factor, const PivotStep& step) {
  thread_local std::vector<double> partner;
  partner.assign(row, row + count);
  kPair(row, partner.data(), pivot_row, count, factor, factor, step);
}

// Updates rows of 1 to 64 elements, at every alignment, by each of
// `updates` in turn, until `elements` elements are done, and compares each
// with the x87 expression.
Outcome Compare(const std::vector<RowUpdate>& updates, Spread spread,
                uint64_t seed, uint64_t elements);

}  // namespace row_update_sampling

#endif  // CALC_MATRIX_TESTS_SUPPORT_ROW_UPDATE_SAMPLING_H_
