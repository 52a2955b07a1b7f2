// The benchmarks run in a process prepared as the program's is: its
// floating-point mode and error mapping in force, as the solver itself has.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <clocale>

#include "runtime/process_start.h"

int main(int argc, char** argv) {
  // Keep freed memory in the heap. Otherwise whether a timed block of a few
  // hundred KiB is served from the heap or from fresh pages (mapped and
  // faulted in anew) depends on what ran before, and the readings of a
  // benchmark change with the order and the history of allocations.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  PrepareProcess();
  // The references (strtod, snprintf) read and write "." whatever the
  // environment's locale, as the program's own reading does until it
  // chooses its separator.
  setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
