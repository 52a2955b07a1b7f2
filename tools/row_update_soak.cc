// Long random comparison of the vector row updates with the x87
// expression, run by hand:
//   row_update_soak [ELEMENTS_PER_SPREAD [SEED [avx512|avx2|neon]]]
// (default 10^9, 1 and every one the build has). Prints one line per
// update and spread, for each named vector update the machine can run;
// exits 1 on any mismatch, 2 when it can run none.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/row_update.h"
#include "core/row_update_internal.h"
#include "runtime/fpu_mode.h"
#include "tests/support/row_update_sampling.h"

int main(int argc, char** argv) {
  SetFpuMode();
  const unsigned long long elements =
      argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ull;
  const unsigned long long seed =
      argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1ull;
  const char* only = argc > 3 ? argv[3] : nullptr;
  using row_update_sampling::Spread;
  const struct {
    RowUpdateChoice choice;
    const char* option;
    const char* name;
    std::vector<RowUpdate> updates;
  } vector_updates[] = {
#if defined(__x86_64__) || defined(__i386__)
    {RowUpdateChoice::kAvx512,
     "avx512",
     "AVX-512",
     {UpdateRowAvx512, UpdateRowAvx512Exact,
      row_update_sampling::UpdateRowInPairs<UpdateRowPairAvx512>}},
    {RowUpdateChoice::kAvx2,
     "avx2",
     "AVX2",
     {UpdateRowAvx2, row_update_sampling::UpdateRowInPairs<UpdateRowPairAvx2>}},
#elif defined(__aarch64__)
    {RowUpdateChoice::kNeon, "neon", "NEON", {UpdateRowNeon}},
#endif
  };
  const struct {
    Spread spread;
    const char* name;
  } spreads[] = {{Spread::kTypical, "typical"},
                 {Spread::kWholeRange, "whole range"},
                 {Spread::kReciprocalPivots, "reciprocal pivots"}};
  int status = 2;
  for (const auto& vector_update : vector_updates) {
    if (only != nullptr && std::strcmp(only, vector_update.option) != 0)
      continue;
    if (!Usable(vector_update.choice)) {
      std::printf("%-8s not usable on this machine\n", vector_update.name);
      continue;
    }
    if (status == 2) status = 0;
    for (const auto& [spread, name] : spreads) {
      const auto outcome = row_update_sampling::Compare(vector_update.updates,
                                                        spread, seed, elements);
      std::printf("%-8s %-18s %llu elements, %llu mismatches%s%s\n",
                  vector_update.name, name,
                  static_cast<unsigned long long>(outcome.elements),
                  static_cast<unsigned long long>(outcome.mismatches),
                  outcome.mismatches ? "; first: " : "",
                  outcome.first_mismatch.c_str());
      std::fflush(stdout);
      if (outcome.mismatches) status = 1;
    }
  }
  return status;
}
