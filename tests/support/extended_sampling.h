// Random operands for the software extended format, each operation checked
// against the x87 unit's bits and flags, and the program's extended values
// as the unit's. Shared by the unit tests and by the long-running soak
// program; x86-64 only, where long double is the unit's format.
#ifndef CALC_MATRIX_TESTS_SUPPORT_EXTENDED_SAMPLING_H_
#define CALC_MATRIX_TESTS_SUPPORT_EXTENDED_SAMPLING_H_

#include <cstdint>
#include <string>

#include "core/extended.h"
#include "core/soft_extended.h"

namespace extended_sampling {

long double ToX87(SoftExtended x);
SoftExtended FromX87(long double x);

// The operations compared one by one.
enum class Operation {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kToDouble,    // of the first operand
  kFromDouble,  // of the first operand's bits read as a double
};

// What an operation gave: the 80-bit encoding (a double's bits in
// `significand` for kToDouble) and the invalid, division-by-zero and
// overflow flags it raised.
struct Result {
  uint16_t sign_exponent = 0;
  uint64_t significand = 0;
  unsigned flags = 0;
  bool operator==(const Result&) const = default;
};

// One operation by the x87 unit and by the emulation, from clear flags.
Result ByX87(Operation operation, SoftExtended a, SoftExtended b);
Result BySoft(Operation operation, SoftExtended a, SoftExtended b);

// "OP(a, b): x87 ..., soft ...", for a report.
std::string Describe(Operation operation, SoftExtended a, SoftExtended b);

// How operand sets are drawn.
enum class Distribution {
  // Any sign, exponent and significand, specials and denormals one draw in
  // eight, significands often with long runs of zeros or ones at the
  // bottom, where ties of the 64-bit grid lie.
  kUniformBits,
  // Operands within a few binary places of each other sharing leading
  // bits, so that sums and differences cancel.
  kNearExponents,
  // Values about the ends of the double range and its subnormal steps, and
  // significands about the 53-bit halfway points: the store to double.
  kDoubleLimits,
  // Significands just above 1 or just below 2, so that products and
  // quotients lie about powers of two, over the whole exponent range:
  // the denormal boundary and the overflow threshold of the extended format.
  kNearPowersOfTwo,
  // The program's own expression forms, with its operands: the row update
  // a - (f b) / p and the solution's quotient, stored to double; numbers
  // built digit by digit and scaled by powers of ten; (x + 2^63) - 2^63.
  kProgramForms,
};

inline constexpr Distribution kDistributions[] = {
    Distribution::kUniformBits, Distribution::kNearExponents,
    Distribution::kDoubleLimits, Distribution::kNearPowersOfTwo,
    Distribution::kProgramForms};

const char* NameOf(Distribution distribution);

struct Tally {
  uint64_t sets = 0;
  uint64_t mismatches = 0;
  std::string first_mismatch;
};

// Draws `sets` operand sets of `distribution` from `seed`, each set one
// operation or one expression form, and counts those whose bits or flags
// differ.
Tally Compare(Distribution distribution, uint64_t seed, uint64_t sets);

}  // namespace extended_sampling

#endif  // CALC_MATRIX_TESTS_SUPPORT_EXTENDED_SAMPLING_H_
