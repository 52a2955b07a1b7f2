// The benchmarks run in the program's floating-point mode, with its error
// mapping in force, as the solver itself does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "runtime/error_kinds.h"
#include "runtime/fpu_mode.h"

int main(int argc, char** argv) {
  // Keep freed memory in the heap. Otherwise whether a timed block of a few
  // hundred KiB is served from the heap or from fresh pages (mapped and
  // faulted in anew) depends on what ran before, and the readings of a
  // benchmark change with the order and the history of allocations.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  SetFpuMode();
  InstallErrorMapping();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
