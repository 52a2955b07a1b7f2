// Long random comparison of the software extended format with the x87
// unit, run by hand:
//   extended_soak SETS [SEED [DISTRIBUTION]]
// SETS operand sets per distribution (all five unless one is named, by the
// names it prints). Prints one line per distribution with its count of
// mismatches and the first of them; exits 1 on any mismatch.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/fpu_mode.h"
#include "tests/support/extended_sampling.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: extended_soak SETS [SEED [DISTRIBUTION]]\n");
    return 2;
  }
  SetFpuMode();
  const uint64_t sets = std::strtoull(argv[1], nullptr, 10);
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const char* only = argc > 3 ? argv[3] : nullptr;
  int status = 0;
  for (const auto distribution : extended_sampling::kDistributions) {
    const char* name = extended_sampling::NameOf(distribution);
    if (only != nullptr && std::strcmp(only, name) != 0) continue;
    const auto tally = extended_sampling::Compare(distribution, seed, sets);
    std::printf("%-20s seed %" PRIu64 ": %" PRIu64 " sets, %" PRIu64
                " mismatches%s%s\n",
                name, seed, tally.sets, tally.mismatches,
                tally.mismatches ? "; first: " : "",
                tally.first_mismatch.c_str());
    std::fflush(stdout);
    if (tally.mismatches) status = 1;
  }
  return status;
}
