#include <gtest/gtest.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Matrix.h"
#include "core/elimination_internal.h"
#include "core/row_update.h"
#include "core/row_update_internal.h"
#include "tests/support/equation_file.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The processor's and the operating system's own answer, asked directly:
// AVX-512F, DQ and FMA present, and XCR0 saving the SSE, AVX, opmask and
// both halves of the 512-bit register state.
bool Avx512AskedDirectly() {
  unsigned eax, ebx, ecx, edx;
  const unsigned fma_and_osxsave = (1u << 12) | (1u << 27);
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) ||
      (ecx & fma_and_osxsave) != fma_and_osxsave)
    return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const unsigned f_and_dq = (1u << 16) | (1u << 17);
  if ((ebx & f_and_dq) != f_and_dq) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  return (xcr0_low & 0xE6) == 0xE6;
}

// The same for AVX2 and FMA, with XCR0 saving the SSE and AVX state.
bool Avx2FmaAskedDirectly() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const unsigned fma_and_osxsave = (1u << 12) | (1u << 27);
  if ((ecx & fma_and_osxsave) != fma_and_osxsave) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) ||
      (ebx & (1u << 5)) == 0)
    return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  return (xcr0_low & 0x6) == 0x6;
}

TEST(RowUpdateSelectionTest, UsableMatchesTheProcessor) {
  EXPECT_EQ(Avx512Usable(), Avx512AskedDirectly());
  EXPECT_EQ(Avx2FmaUsable(), Avx2FmaAskedDirectly());
}
#endif

// A build pinned to an update runs its suite on it, or fails here; without
// a pin, the fastest the machine can run is taken.
TEST(RowUpdateSelectionTest, TheChosenUpdateIsThePinnedOrTheFastest) {
  const RowUpdateChoice pinned = PinnedRowUpdate();
  if (pinned != RowUpdateChoice::kAuto) {
    EXPECT_TRUE(Usable(pinned))
        << "the build is pinned to a row update this machine cannot run "
           "(CALC_MATRIX_ROW_UPDATE); the program takes the scalar loop";
    EXPECT_EQ(ChosenRowUpdate(),
              Usable(pinned) ? pinned : RowUpdateChoice::kScalar);
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  const RowUpdateChoice fastest = Avx512Usable()    ? RowUpdateChoice::kAvx512
                                  : Avx2FmaUsable() ? RowUpdateChoice::kAvx2
                                                    : RowUpdateChoice::kScalar;
#elif defined(__aarch64__)
  const RowUpdateChoice fastest = RowUpdateChoice::kNeon;
#else
  const RowUpdateChoice fastest = RowUpdateChoice::kScalar;
#endif
  EXPECT_EQ(ChosenRowUpdate(), fastest);
}

// Random values in [-1, 1) with a spread of exponents, so that some
// elements are not certified by the vector approximation.
std::vector<double> RandomValues(equation_file::Random& random, size_t count) {
  std::vector<double> values(count);
  for (double& value : values) {
    const double unit =
        std::ldexp(static_cast<double>(random.Next() >> 11), -52) - 1;
    value = std::ldexp(unit, static_cast<int>(random.Next() % 41) - 20);
  }
  return values;
}

// Rows of every length around the one where each vector update takes over
// from the scalar loop, one at a time and two at a time: the same bits as
// the scalar loop.
TEST(RowUpdateSelectionTest, RowsOfEveryLengthMatchX87) {
  for (RowUpdateChoice choice : VectorRowUpdates()) {
    if (!Usable(choice)) continue;
    const RowUpdates updates = RowUpdatesFor(choice);
    equation_file::Random random(7);
    for (int32_t count = 1; count <= 80; ++count) {
      const std::vector<double> pivot_row = RandomValues(random, count);
      const std::vector<double> start = RandomValues(random, count);
      for (double pivot : {0.7, 1.0 / 7, -3e5}) {
        const PivotStep step(pivot, pivot_row.data(), count);
        std::vector<double> expected = start, row = start;
        UpdateRowScalar(expected.data(), pivot_row.data(), count, -0.3, step);
        updates.one(row.data(), pivot_row.data(), count, -0.3, step);
        ASSERT_EQ(std::memcmp(expected.data(), row.data(), count * 8), 0)
            << "choice " << static_cast<int>(choice) << ", count " << count
            << ", pivot " << pivot;
        if (updates.two == nullptr) continue;
        std::vector<double> row0 = start, row1 = start;
        updates.two(row0.data(), row1.data(), pivot_row.data(), count, -0.3,
                    -0.3, step);
        ASSERT_EQ(std::memcmp(expected.data(), row0.data(), count * 8), 0)
            << "two rows, choice " << static_cast<int>(choice) << ", count "
            << count << ", pivot " << pivot;
        ASSERT_EQ(std::memcmp(expected.data(), row1.data(), count * 8), 0)
            << "two rows, choice " << static_cast<int>(choice) << ", count "
            << count << ", pivot " << pivot;
      }
    }
  }
}

// Whole eliminations whose rows start above the length where the vector
// kernel takes over and end below it, by the selected update and by the
// scalar loop: every bit equal.
TEST(RowUpdateSelectionTest, EliminationsAcrossTheLengthMatchX87) {
  equation_file::Random random(11);
  for (int32_t n : {14, 15, 16, 17, 18, 30, 31, 32, 33, 34, 64}) {
    const std::vector<double> values =
        RandomValues(random, static_cast<size_t>(n) * (n + 1));
    TMatrix expected(n, n + 1), matrix(n, n + 1);
    for (int32_t i = 0; i < n; ++i) {
      std::memcpy(expected.FData[i], &values[i * (n + 1)], (n + 1) * 8);
      std::memcpy(matrix.FData[i], &values[i * (n + 1)], (n + 1) * 8);
    }
    ASSERT_TRUE(EliminateWith(expected, UpdateRowScalar, 1));
    ASSERT_TRUE(Eliminate(matrix));
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(std::memcmp(expected.FData[i], matrix.FData[i], (n + 1) * 8), 0)
          << "n = " << n << ", row " << i;
  }
}

}  // namespace
