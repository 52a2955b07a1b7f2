// Long random comparison of the vector row update with the x87 expression,
// run by hand: row_update_soak [ELEMENTS_PER_SPREAD [SEED]] (default 10^9
// and 1). Prints one line per spread; exits 1 on any mismatch, 2 when the
// machine cannot run the vector update.
#include <cstdio>
#include <cstdlib>

#include "core/row_update.h"
#include "runtime/fpu_mode.h"
#include "tests/unit/row_update_sampling.h"

int main(int argc, char** argv) {
  SetFpuMode();
  if (!Avx512Usable()) {
    std::fprintf(stderr, "AVX-512F/DQ is not usable on this machine\n");
    return 2;
  }
  const unsigned long long elements =
      argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ull;
  const unsigned long long seed =
      argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1ull;
  using row_update_sampling::Spread;
  const struct {
    Spread spread;
    const char* name;
  } spreads[] = {{Spread::kTypical, "typical"},
                 {Spread::kWholeRange, "whole range"},
                 {Spread::kReciprocalPivots, "reciprocal pivots"}};
  int status = 0;
  for (const auto& [spread, name] : spreads) {
    const auto outcome = row_update_sampling::Compare(spread, seed, elements);
    std::printf("%-18s %llu elements, %llu mismatches%s%s\n", name,
                static_cast<unsigned long long>(outcome.elements),
                static_cast<unsigned long long>(outcome.mismatches),
                outcome.mismatches ? "; first: " : "",
                outcome.first_mismatch.c_str());
    std::fflush(stdout);
    if (outcome.mismatches) status = 1;
  }
  return status;
}
