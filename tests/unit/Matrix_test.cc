/*
 * Checks matrices, vectors and equation systems from construction to solving: sizes below one,
 * access outside the range, storage that cannot be had, and the solutions and failures of Solve.
 * Systems are filled through SetElement, while results are mostly read from the public data fields
 * and compared by bit pattern, so the sign of a zero and an error in the last place both count.
 * The overflow tests need the floating-point mode and error mapping that the test program's main
 * sets before it runs the tests.
 */
#include "core/Matrix.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "tests/test_util.h"
#include "tests/unit/matrix_rows.h"

namespace {

// The length of rhs sets the order of the system; coefficients must have at least as many rows and
// columns, because they are indexed without a check.
std::unique_ptr<TSimultaneousEquations> MakeSystem(
    const Rows& coefficients, const std::vector<double>& rhs) {
  auto system = std::make_unique<TSimultaneousEquations>(
      static_cast<int32_t>(rhs.size()));
  for (size_t i = 0; i < rhs.size(); ++i) {
    for (size_t j = 0; j < rhs.size(); ++j)
      system->FMatrix->SetElement(i, j, coefficients[i][j]);
    system->FVector->SetElement(i, rhs[i]);
  }
  return system;
}

std::vector<double> VectorElements(const TVector& vector) {
  std::vector<double> elements;
  for (int32_t i = 0; i < vector.FSize; ++i)
    elements.push_back(vector.GetElement(i));
  return elements;
}

void ExpectSameElements(const std::vector<double>& expected,
                        const TVector& vector) {
  // A size mismatch leaves this function here, before the loop can index past the end of expected;
  // the calling test still goes on.
  ASSERT_EQ(static_cast<int32_t>(expected.size()), vector.FSize);
  for (int32_t i = 0; i < vector.FSize; ++i) {
    SCOPED_TRACE(testing::Message() << "element [" << i << "]");
    EXPECT_SAME_DOUBLE(expected[i], vector.FData[i]);
  }
}

void ExpectAllPositiveZero(const TMatrix& matrix) {
  // Only +0.0 has all its bits clear. A -0.0 equals zero in an ordinary comparison, but its sign
  // bit makes it fail here.
  for (int32_t i = 0; i < matrix.FRows; ++i)
    for (int32_t j = 0; j < matrix.FCols; ++j)
      EXPECT_EQ(Bits(matrix.FData[i][j]), 0u) << "[" << i << "," << j << "]";
}

void ExpectAllPositiveZero(const TVector& vector) {
  for (int32_t i = 0; i < vector.FSize; ++i)
    EXPECT_EQ(Bits(vector.FData[i]), 0u) << "[" << i << "]";
}

// The range messages: "成分[i,j]は行列の範囲外です." and
// "成分[i]はベクトルの範囲外です.", in EUC-JP.
std::string MatrixRangeMessage(const std::string& indices) {
  return EucJp("成分" + indices + "は行列の範囲外です.");
}

std::string VectorRangeMessage(int32_t index) {
  return EucJp("成分[" + std::to_string(index) + "]はベクトルの範囲外です.");
}

// Runs `action`, which must raise ERangeError, and returns its message.
template <class Action>
std::string RangeErrorMessage(Action action) {
  try {
    action();
  } catch (const ERangeError& error) {
    // Signal number 0 marks an error that did not come from a signal, in contrast to the overflow
    // of Solve, which carries SIGFPE.
    EXPECT_EQ(error.SignalNumber(), 0);
    return error.Message();
  }
  ADD_FAILURE() << "no ERangeError raised";
  return "";
}

// --- Construction -----------------------------------------------------------

TEST(MatrixTest, CountsBelowOneBecomeOneAndElementsStartPositiveZero) {
  struct Case {
    int32_t rows, cols, expected_rows, expected_cols;
  };
  // Each count is raised to one separately: 0 x 5 becomes 1 x 5, and the valid 4 x 3 stays as it
  // is.
  for (const Case& c : {Case{0, 5, 1, 5}, Case{-3, -3, 1, 1},
                        Case{INT32_MIN, 2, 1, 2}, Case{4, 3, 4, 3}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    TMatrix matrix(c.rows, c.cols);
    EXPECT_EQ(matrix.FRows, c.expected_rows);
    EXPECT_EQ(matrix.FCols, c.expected_cols);
    ExpectAllPositiveZero(matrix);
  }
}

TEST(MatrixVectorTest, CountBelowOneBecomesOneAndElementsStartPositiveZero) {
  for (int32_t size : {0, -1, INT32_MIN}) {
    TVector vector(size);
    EXPECT_EQ(vector.FSize, 1);
    ExpectAllPositiveZero(vector);
  }
  TVector vector(7);
  EXPECT_EQ(vector.FSize, 7);
  ExpectAllPositiveZero(vector);
}

TEST(MatrixSystemTest, CountBelowOneBecomesOne) {
  for (int32_t n : {0, -7, 1, 3}) {
    SCOPED_TRACE(n);
    TSimultaneousEquations system(n);
    const int32_t expected = n < 1 ? 1 : n;
    EXPECT_EQ(system.FCount, expected);
    ASSERT_NE(system.FMatrix, nullptr);
    ASSERT_NE(system.FVector, nullptr);
    EXPECT_EQ(system.FMatrix->FRows, expected);
    EXPECT_EQ(system.FMatrix->FCols, expected);
    EXPECT_EQ(system.FVector->FSize, expected);
    ExpectAllPositiveZero(*system.FMatrix);
    ExpectAllPositiveZero(*system.FVector);
  }
}

// --- Element access ---------------------------------------------------------

TEST(MatrixTest, SetElementOutsideRaisesRangeErrorAndChangesNothing) {
  auto matrix = MakeMatrix({{1, 2, 3}, {4, 5, 6}});
  matrix->SetElement(1, 2, -7.5);
  // The copy is taken after a valid write, so the final comparison also shows that the rejected
  // writes left -7.5 in place.
  const Rows before = MatrixRows(*matrix);
  EXPECT_EQ(before[1][2], -7.5);

  struct Case {
    int32_t row, col;
    std::string indices;
  };
  // In this 2 x 3 matrix, [0,3] must fail although 0 * 3 + 3 = 3 is less than the six elements:
  // the column needs a check of its own, not just the combined position.
  for (const Case& c :
       {Case{2, 0, "[2,0]"}, Case{0, -1, "[0,-1]"}, Case{0, 3, "[0,3]"},
        Case{-1, 0, "[-1,0]"},
        Case{INT32_MIN, INT32_MAX, "[-2147483648,2147483647]"}}) {
    SCOPED_TRACE(c.indices);
    EXPECT_EQ(RangeErrorMessage([&] { matrix->SetElement(c.row, c.col, 9); }),
              MatrixRangeMessage(c.indices));
  }
  ExpectSameRows(before, *matrix);
}

TEST(MatrixVectorTest, AccessOutsideRaisesRangeErrorAndChangesNothing) {
  TVector vector(3);
  vector.SetElement(0, 1.5);
  vector.SetElement(2, -2.5);
  EXPECT_EQ(vector.GetElement(0), 1.5);
  EXPECT_EQ(vector.GetElement(2), -2.5);

  for (int32_t index : {3, -1}) {
    const std::string expected = VectorRangeMessage(index);
    EXPECT_EQ(RangeErrorMessage([&] { vector.GetElement(index); }), expected);
    EXPECT_EQ(RangeErrorMessage([&] { vector.SetElement(index, 9); }),
              expected);
  }
  ExpectSameElements({1.5, 0.0, -2.5}, vector);
}

// --- Storage sizing ---------------------------------------------------------

TEST(MatrixStorageTest, OversizedRowsTablesAndVectorsAreRangeErrors) {
  // 2^28 doubles in one row or vector, 2^29 rows in a table.
  EXPECT_THROW(TVector(1 << 28), ERangeError);
  EXPECT_THROW(TMatrix(1, 1 << 28), ERangeError);
  EXPECT_THROW(TMatrix(1 << 29, 1), ERangeError);
  // 600,000,000 is more than 2^29 = 536,870,912, so both the row table and the vector are beyond
  // the sizes rejected above.
  EXPECT_THROW(TSimultaneousEquations(600000000), ERangeError);
}

// The pages of the address space, as /proc/self/statm reports them.
long MappedPages() {
  // Stays 0 when the count cannot be read, which the caller takes as a failure.
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages;
}

// A system far too large for the address space allowed to the child process
// fails with EOutOfMemory, and the row table obtained before the failure is
// released again.
void ExhaustMemoryAndCheckRelease() {
  const long pages = MappedPages();
  // This runs in the child process of a death test, so each check reports through an exit code of
  // its own, 10 to 15, and 0 means that all passed.
  if (pages <= 0) std::_Exit(10);
  // RLIMIT_AS covers the whole address space, so the limit is what is mapped now plus 64 MiB: room
  // for the row table and for the 48 MiB block below, but not for the elements.
  const rlim_t limit =
      static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64u << 20);
  const rlimit rl{limit, limit};
  if (setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(11);

  // 100,000 rows of 800,000 bytes each: the table fits, the elements do not.
  auto attempt = [] {
    try {
      TSimultaneousEquations system(100000);
    } catch (const EOutOfMemory&) {
      return true;
    } catch (...) {
      return false;
    }
    return false;
  };
  // The first failure also settles what the unwinder sets up once; after
  // that a failed attempt must give back exactly what it took.
  if (!attempt()) std::_Exit(12);
  // The failed attempt must have given back enough for 48 of the 64 MiB to be had in one piece.
  // The block is freed before the counts are taken, so it does not appear in them.
  void* block = std::malloc(48u << 20);
  if (block == nullptr) std::_Exit(13);
  std::free(block);
  // uordblks counts the heap bytes in use and hblkhd the bytes malloc has mapped separately; a
  // block that was not released shows in one or the other, depending on how it was allocated.
  const struct mallinfo2 before = mallinfo2();
  const long pages_before = MappedPages();
  if (!attempt()) std::_Exit(14);
  const struct mallinfo2 after = mallinfo2();
  const long pages_after = MappedPages();
  // Under an emulator the address space is the emulator's, which maps for
  // itself as it translates: only the heap's own counts are the program's.
  if (after.uordblks != before.uordblks || after.hblkhd != before.hblkhd ||
      (pages_after != pages_before && !kUnderEmulator)) {
    std::fprintf(stderr,
                 "in use %zu -> %zu, mapped %zu -> %zu, pages %ld -> %ld\n",
                 before.uordblks, after.uordblks, before.hblkhd, after.hblkhd,
                 pages_before, pages_after);
    std::_Exit(15);
  }
  std::_Exit(0);
}

TEST(MatrixStorageDeathTest, ExhaustedMemoryRaisesOutOfMemoryAndReleasesRows) {
#ifdef CALC_MATRIX_SANITIZED
  GTEST_SKIP() << "an address-space limit leaves no room for shadow memory";
#endif
  // The limit cannot be allowed to affect later tests, so the function runs in a child process and
  // only its exit code is judged.
  EXPECT_EXIT(ExhaustMemoryAndCheckRelease(), testing::ExitedWithCode(0), "");
}

// --- Solve ------------------------------------------------------------------

TEST(MatrixSolveTest, SolutionsMatchExtendedPrecisionArithmetic) {
  struct Case {
    const char* name;
    Rows coefficients;
    std::vector<double> rhs, expected;
  };
  // The exact solution of the first system is -4 and 4.5; the expected -(4 + 2^-50) is one unit in
  // the last place away and records the rounding of the elimination, so a plain -4 would fail. In
  // the nearly singular system, subtracting the rows leaves DBL_EPSILON * y = 2 * DBL_EPSILON,
  // hence y = 2 and x = 0. 1e-300 / 1e300 is far below the smallest subnormal and gives 0.
  const Case cases[] = {
      {"2 x 2 with exchange",
       {{1, 2}, {3, 4}},
       {5, 6},
       {-(4 + std::ldexp(1.0, -50)), 4.5}},
      // Exchanges at both steps; double-precision intermediates would put
      // each result one unit in the last place off.
      {"3 x 3 with two exchanges",
       {{2, 1, 1}, {4, 3, 3}, {8, 7, 9}},
       {1, 2, 3},
       {0.5, 0.5, -0.5}},
      {"negative zero", {{-1}}, {0}, {-0.0}},
      {"nearly singular",
       {{1, 1}, {1, 1 + DBL_EPSILON}},
       {2, 2 + 2 * DBL_EPSILON},
       {0, 2}},
      {"underflow to zero is no error", {{1e300}}, {1e-300}, {0.0}},
      {"subnormal result", {{4}}, {DBL_MIN}, {DBL_MIN / 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto system = MakeSystem(c.coefficients, c.rhs);
    std::unique_ptr<TVector> solution = system->Solve();
    ASSERT_NE(solution, nullptr);
    ExpectSameElements(c.expected, *solution);
  }
}

TEST(MatrixSolveTest, LeavesSystemUnchangedAndReturnsANewVectorEachTime) {
  // The first column grows downwards, 2, 4, 8, so the solver exchanges rows; finding them in their
  // old order afterwards shows that it worked on a copy.
  const Rows coefficients = {{2, 1, 1}, {4, 3, 3}, {8, 7, 9}};
  const std::vector<double> rhs = {1, 2, 3};
  auto system = MakeSystem(coefficients, rhs);

  std::unique_ptr<TVector> first = system->Solve();
  std::unique_ptr<TVector> second = system->Solve();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  ExpectSameElements(VectorElements(*first), *second);
  ExpectSameRows(coefficients, *system->FMatrix);
  ExpectSameElements(rhs, *system->FVector);
}

TEST(MatrixSolveTest, SingularSystemsGiveNull) {
  struct Case {
    const char* name;
    Rows coefficients;
  };
  // Each system comes to a pivot of exactly zero. In the last one the third row is the sum of the
  // other two, so two elimination steps leave 2 - 1 - 1 = 0. A tiny pivot is not enough: the
  // nearly singular system above, with DBL_EPSILON left, is still solved.
  const Case cases[] = {
      {"first column zero", {{0, 0}, {0, 1}}},
      {"dependent rows", {{1, 1}, {1, 1}}},
      {"zero coefficient", {{0}}},
      {"third step", {{1, 0, 1}, {0, 1, 1}, {1, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto system = MakeSystem(c.coefficients,
                             std::vector<double>(c.coefficients.size(), 1));
    EXPECT_EQ(system->Solve(), nullptr);
    ExpectSameRows(c.coefficients, *system->FMatrix);
  }
}

TEST(MatrixSolveTest,
     OverflowRaisesOverflowFromSigfpeAndLeavesSystemUnchanged) {
  struct Case {
    const char* name;
    Rows coefficients;
    std::vector<double> rhs;
  };
  // The quotients 1e300 / 1e-300 = 1e600 and 1e10 / 1e-310 = 1e320 exceed DBL_MAX, about 1.8e308.
  // In the third system the elimination itself does, with -1.7e308 - 1.7e308 = -3.4e308, although
  // the right-hand side is zero.
  const Case cases[] = {
      {"final division", {{1e-300}}, {1e300}},
      {"subnormal coefficient", {{1e-310}}, {1e10}},
      {"during elimination", {{1, 1.7e308}, {1, -1.7e308}}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto system = MakeSystem(c.coefficients, c.rhs);
    try {
      system->Solve();
      ADD_FAILURE() << "no EOverflow raised";
    } catch (const EOverflow& error) {
      EXPECT_EQ(error.SignalNumber(), SIGFPE);
    }
    // The exception leaves Solve part way, so a solver that eliminated in place would be caught
    // here with half-changed rows.
    ExpectSameRows(c.coefficients, *system->FMatrix);
    ExpectSameElements(c.rhs, *system->FVector);
  }
}

}  // namespace
