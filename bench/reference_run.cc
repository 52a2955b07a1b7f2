// The floor for a whole run of the solver: the plain reader, the bare x87
// elimination and one quotient per unknown, printed with printf. Usage:
// reference_run FILE (a generated equation file).
#include <cstdio>
#include <vector>

#include "bench/bare_elimination.h"
#include "bench/reference_reader.h"
#include "runtime/fpu_mode.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // The solver's floating-point mode: x87 precision of 64 bits.
  SetFpuMode();
  bench::PlainSystem system;
  if (!system.Read(argv[1])) return 1;
  const int n = system.n();
  std::vector<double*> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rows[i] = system.row(i);
  if (!bench::ReferenceEliminate(rows.data(), n, n + 1)) return 1;
  for (int i = 0; i < n; ++i) {
    const double value =
        static_cast<double>(static_cast<long double>(rows[i][n]) / rows[i][i]);
    std::printf("%.15g\n", value);
  }
  return 0;
}
