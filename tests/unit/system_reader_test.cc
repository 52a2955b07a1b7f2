/*
 * Checks how a list of text lines becomes a system of linear equations: the first line gives the
 * number of unknowns n, each of the next n lines its coefficients and right-hand side. ReadSystem
 * returns the first problem met with its position, and the system as far as it was made. Failures
 * of the steps beneath it come out as exceptions instead.
 */
#include "app/system_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/string_list.h"
#include "core/byte_block.h"
#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

// Each text is copied into a block of its own that the list takes over, so the list does not
// depend on the texts. No NUL is appended, hence a block of exactly the text's size.
TStringList LinesOf(const std::vector<std::string>& texts) {
  TStringList lines;
  for (const std::string& text : texts) {
    ByteBlock made;
    made.Map(text.size());
    text.copy(static_cast<char*>(made.data()), text.size());
    lines.AddMade(std::move(made));
  }
  return lines;
}

TEST(ReadSystem, FindsTheFirstProblemInTheOrderOfTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    SystemProblem problem;
    // Both positions count from 0. Row 0 is the line after n, and column n is the right-hand side:
    // "4,5,six" as second equation gives row 1, column 2. A short line is reported with column 0.
    int32_t row, column, count;  // count -1: no system made
  };
  // Only an empty file yields no system; n = 2 with too few lines still yields one of size 2,
  // beside the problem.
  const Case cases[] = {
      {"empty file", {}, SystemProblem::kNoLines, 0, 0, -1},
      {"n alone", {"2"}, SystemProblem::kTooFewLines, 0, 0, 2},
      {"one line short", {"2", "1,2,3"}, SystemProblem::kTooFewLines, 0, 0, 2},
      // n below 1, or no integer, makes a system of one unknown.
      {"n of 0", {"0", "4,8"}, SystemProblem::kNone, 0, 0, 1},
      {"n no integer", {"2.0", "4 8"}, SystemProblem::kNone, 0, 0, 1},
      {"short second equation",
       {"2", "1,2,3", "4,5"},
       SystemProblem::kTooFewColumns,
       1,
       0,
       2},
      // The first bad field of a line is found before the next line is
      // looked at.
      {"no number, then a short line",
       {"2", "1,x,y", "4"},
       SystemProblem::kNotANumber,
       0,
       1,
       2},
      {"right-hand side no number",
       {"2", "1,2,3", "4,5,six"},
       SystemProblem::kNotANumber,
       1,
       2,
       2},
      {"further fields and lines ignored",
       {"2,junk", "1,2,3,x", "4,5,6,y", "z"},
       SystemProblem::kNone,
       0,
       0,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TStringList lines = LinesOf(c.lines);
    TStringList fields;
    const SystemReading reading = ReadSystem(lines, fields);
    EXPECT_EQ(reading.problem, c.problem);
    EXPECT_EQ(reading.row, c.row);
    EXPECT_EQ(reading.column, c.column);
    if (c.count < 0) {
      EXPECT_EQ(reading.system, nullptr);
    } else {
      // Ends the test here, since the next line dereferences the pointer.
      ASSERT_NE(reading.system, nullptr);
      EXPECT_EQ(reading.system->FCount, c.count);
    }
  }
}

TEST(ReadSystem, StoresCoefficientsAndRightHandSidesByRow) {
  // Row by row: 1 and 2 are coefficients, 5 the right-hand side. The second line tests a negative
  // zero and an exponent, 6.5e1 being 65.
  const TStringList lines = LinesOf({"2", "1,2,5", "3,-0,6.5e1"});
  TStringList fields;
  const SystemReading reading = ReadSystem(lines, fields);
  ASSERT_EQ(reading.problem, SystemProblem::kNone);
  const TSimultaneousEquations& system = *reading.system;
  EXPECT_SAME_DOUBLE(1.0, system.FMatrix->FData[0][0]);
  EXPECT_SAME_DOUBLE(2.0, system.FMatrix->FData[0][1]);
  EXPECT_SAME_DOUBLE(3.0, system.FMatrix->FData[1][0]);
  EXPECT_SAME_DOUBLE(-0.0, system.FMatrix->FData[1][1]);
  EXPECT_SAME_DOUBLE(5.0, system.FVector->GetElement(0));
  EXPECT_SAME_DOUBLE(65.0, system.FVector->GetElement(1));
}

// The last case has no equations at all, yet expects ERangeError: storage for n unknowns is sized
// before missing lines are reported.
TEST(ReadSystem, RaisesWhatItsStepsRaise) {
  TStringList fields;
  // A first line without fields has no field 0.
  EXPECT_THROW(ReadSystem(LinesOf({" ", "1,2"}), fields), EStringListError);
  // A number beyond the double range is an overflow, not a problem.
  EXPECT_THROW(ReadSystem(LinesOf({"1", "1e400,1"}), fields), EOverflow);
  // A system whose storage breaks the sizing rule.
  EXPECT_THROW(ReadSystem(LinesOf({"2000000000"}), fields), ERangeError);
}

}  // namespace
