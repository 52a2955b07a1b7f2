// Writes a reproducible random equation file of n unknowns.
//
// Usage: gen_system [--kind=plain|spread|few] N [SEED] [OUTPUT]
//
// The file goes to OUTPUT, or to standard output without one. The same
// kind (default plain), N and SEED (default 1) always give the same bytes;
// see equation_file.h for the shape of the system and its kinds.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/equation_file.h"

namespace {

bool ParseCount(const char* text, long long min, long long max,
                long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= min &&
         value <= max;
}

bool ParseKind(const char* text, equation_file::Kind& kind) {
  using equation_file::Kind;
  const struct {
    const char* option;
    Kind kind;
  } kKinds[] = {{"--kind=plain", Kind::kPlain},
                {"--kind=spread", Kind::kSpread},
                {"--kind=few", Kind::kFewDigits}};
  for (const auto& entry : kKinds) {
    if (std::strcmp(text, entry.option) != 0) continue;
    kind = entry.kind;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  equation_file::Kind kind = equation_file::Kind::kPlain;
  const char* program = argv[0];
  bool known_kind = true;
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
    known_kind = ParseKind(argv[1], kind);
    --argc;
    ++argv;
  }
  long long n = 0, seed = 1;
  if (!known_kind || argc < 2 || argc > 4 ||
      !ParseCount(argv[1], 1, 100000, n) ||
      (argc >= 3 && !ParseCount(argv[2], 0, INT64_MAX, seed))) {
    std::fprintf(stderr,
                 "usage: %s [--kind=plain|spread|few] N [SEED] [OUTPUT]  "
                 "(1 <= N <= 100000)\n",
                 program);
    return 2;
  }
  const std::string text = equation_file::EquationFileText(
      static_cast<int>(n), static_cast<uint64_t>(seed), kind);
  FILE* out = argc == 4 ? std::fopen(argv[3], "wb") : stdout;
  if (out == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", program, argv[3],
                 std::strerror(errno));
    return 1;
  }
  const bool written =
      std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: write failed: %s\n", program,
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
