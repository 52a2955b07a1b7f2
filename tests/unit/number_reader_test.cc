/*
 * Checks the readers that turn a field into a number. ParseInteger returns its default for a field
 * it refuses; TryParseReal returns false and leaves its output alone, or raises EOverflow for a
 * number that is too large for a double but not for the extended format. Tables of cases drive
 * both, and real results are mostly compared by their bits, so that 0.0 and -0.0 differ. The later
 * tests end fields at an unreadable page and stretch them until a pending interrupt has to be
 * noticed while they are read.
 */
#include "app/number_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/fast_real_reader.h"
#include "app/number_reader_internal.h"
#include "runtime/errors.h"
#include "runtime/signal_traps.h"
#include "tests/test_util.h"
#include "tests/unit/guarded_bytes.h"

namespace {

TEST(ParseInteger, ReadsDecimalAndHexadecimalOrGivesTheDefault) {
  struct Case {
    std::string field;
    int32_t result;
  };
  // With a default of 1, an expected 1 means a refusal, except for "$000000001", which really is
  // 1. Hexadecimal digits fill 32 bits that are then taken as signed, so $FFFFFFFF is -1, while
  // decimal numbers must lie within the signed range: 2147483648 is refused. Spaces may stand in
  // front, but not behind the digits or after the sign.
  const Case cases[] = {
      {"3", 3},
      {" 3", 3},
      {"  +3", 3},
      {"3 ", 1},
      {"-3", -3},
      {"0", 0},
      {"00", 0},
      {"-0", 0},
      {"08", 8},
      {"$1A", 26},
      {"x1A", 26},
      {"X1a", 26},
      {"0x1A", 26},
      {"0X1a", 26},
      {"-$10", -16},
      {"+$10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483648},
      {"-$80000000", -2147483648},
      {"$7fffffff", 2147483647},
      {"$000000001", 1},
      {"$100000000", 1},
      {"$123456789", 1},
      {"2147483647", 2147483647},
      {"2147483648", 1},
      {"-2147483648", -2147483648},
      {"-2147483649", 1},
      {"0000000002147483647", 2147483647},
      {"21474836470", 1},
      {"", 1},
      {" ", 1},
      {"3.0", 1},
      {"1e3", 1},
      {"+-3", 1},
      {"-+3", 1},
      {"- 3", 1},
      {"\t3", 1},
      {"0x", 1},
      {"$", 1},
      {"-", 1},
      {"abc", 1},
      {"$G", 1},
      {"0x1G", 1},
      {"00x1", 1},
      {"$ 1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInteger(c.field, 1), c.result)
        << testing::PrintToString(c.field);
  }
  // A NUL behind the digit counts as a foreign byte, not as the end of the field. The defaults 7
  // and -5 show that a refusal returns the caller's own value.
  EXPECT_EQ(ParseInteger(std::string("3\0", 2), 7), 7);
  EXPECT_EQ(ParseInteger("x", -5), -5);
}

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

struct RealCase {
  std::string field;
  bool accepted;
  double value;  // when accepted; compared bit for bit
};

void CheckRealCases(const std::vector<RealCase>& cases) {
  for (const RealCase& c : cases) {
    // No case expects this value, so a refused field that still wrote to its output fails the
    // comparison of bits below.
    const double untouched = -12345.5;
    double value = untouched;
    const bool accepted = TryParseReal(c.field, value);
    EXPECT_EQ(accepted, c.accepted) << testing::PrintToString(c.field);
    const double expected = c.accepted ? c.value : untouched;
    EXPECT_EQ(Bits(value), Bits(expected))
        << testing::PrintToString(c.field) << " gave " << value;
  }
}

TEST(TryParseReal, AcceptsNumbersWithPointSeparator) {
  const std::string long_zeros(6000, '0');
  // A lone point reads as zero, and an exponent mark without digits adds nothing. Numbers too
  // small for a double become a zero that keeps its sign. 9007199254740993.0000001 lies just above
  // the midpoint of two doubles, yet the lower one is expected: rounded first to the extended
  // format's 64-bit significand it becomes exactly 2^53 + 1, and that tie goes to the even
  // neighbour, 2^53.
  CheckRealCases({
      {"1.5", true, 1.5},
      {" -0.25 ", true, -0.25},
      {".5", true, 0.5},
      {"5.", true, 5},
      {".", true, 0.0},
      {".e5", true, 0.0},
      {"-.", true, -0.0},
      {"-0", true, -0.0},
      {"+0", true, 0.0},
      {"1e3", true, 1000},
      {"1E+03", true, 1000},
      {"+1000", true, 1000},
      {"1e", true, 1},
      {"1e+", true, 1},
      {"1e-", true, 1},
      {"1e-300", true, 1e-300},
      {"4.9e-324", true, kMinSubnormal},
      {"2.2250738585072014e-308", true, 2.2250738585072014e-308},
      {"1e-400", true, 0.0},
      {"-1e-400", true, -0.0},
      {"1e-4999", true, 0.0},
      {"1e-0004999", true, 0.0},
      {"1.7976931348623157e308", true, kMaxDouble},
      {"-1.7976931348623157e308", true, -kMaxDouble},
      {"9007199254740993.0000001", true, 9007199254740992.0},
      {"12345678901234567890123", true, 1.2345678901234568e22},
      {"0.1", true, 0.1},
      {"  3  ", true, 3},
      {"0." + long_zeros + "1", true, 0.0},
      {long_zeros + "7", true, 7},
  });
}

TEST(TryParseReal, RejectsMalformedFieldsAndExtendedOverflow) {
  const std::string digits_5000 = "1" + std::string(4999, '0');
  // The exponent has a limit of its own: 1e-5000 is refused, although 1e-4999 reads as zero.
  // 1e4933 is refused for its size, since the extended range ends near 1.19e4932. "e5" has neither
  // digit nor point before its exponent, unlike the accepted ".e5".
  CheckRealCases({
      {"", false, 0},
      {" ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"e5", false, 0},
      {"\t1", false, 0},
      {"1\t", false, 0},
      {"1 e5", false, 0},
      {"1e 5", false, 0},
      {"- 1", false, 0},
      {"+-1", false, 0},
      {"1.5.2", false, 0},
      {"1d5", false, 0},
      {"1e5e5", false, 0},
      {"1,5", false, 0},
      {"1 000", false, 0},
      {"INF", false, 0},
      {"NAN", false, 0},
      {"0x10", false, 0},
      {"$10", false, 0},
      {"1e-5000", false, 0},
      {"1e5000", false, 0},
      {"1e+0005000", false, 0},
      {"1e4999", false, 0},
      {"1e4933", false, 0},
      {"-1e4933", false, 0},
      {std::string("1\0", 2), false, 0},
      // Digits alone beyond the extended range: rejected even where the
      // exponent would scale them down to zero.
      {digits_5000, false, 0},
      {digits_5000 + "." + std::string(200, '0') + "e-4999", false, 0},
  });
}

TEST(TryParseReal, RaisesOverflowBeyondTheDoubleRange) {
  // A 2 and 308 zeros make 2e308, above the largest double of about 1.798e308 without the help of
  // an exponent.
  const std::string digits_309 = "2" + std::string(308, '0');
  for (const std::string& field :
       {std::string("1.8e308"), std::string("1e400"), std::string("-1e400"),
        std::string("1e4932"), digits_309}) {
    double value = 2.5;
    try {
      TryParseReal(field, value);
      ADD_FAILURE() << "no EOverflow for " << field;
    } catch (const EOverflow& error) {
      EXPECT_EQ(error.SignalNumber(), SIGFPE);
      EXPECT_NE(error.Address(), 0u);
    }
    // The error must be raised before anything is stored, so the caller's value survives it.
    EXPECT_EQ(value, 2.5) << field;
  }
}

TEST(TryParseReal, UsesTheDecimalSeparatorInForce) {
  SeparatorScope comma(',');
  // With the comma in force the point is a foreign byte, and "1.5" is refused just as "1,5" is
  // under the point.
  CheckRealCases({
      {"1,5", true, 1.5},
      {"-,5", true, -0.5},
      {",", true, 0.0},
      {"2,5e1", true, 25},
      {"1.5", false, 0},
      {"1", true, 1},
  });
}

TEST(TextRulesViews, NumbersEndWhereTheirFieldEnds) {
  for (const char* text :
       {"1.5e3", "-2", "7.", "1e", " 3 ", "-0.11839290282890590",
        "1234.5678901234567", "12.345678"}) {
    SCOPED_TRACE(text);
    // This copy faults on a read past the field, while the std::string below has a readable NUL
    // behind it. Both must give the same number, so nothing after the field may matter.
    const BytesBeforeAGuardPage bytes(text);
    double guarded = 0, plain = 0;
    EXPECT_TRUE(TryParseReal(bytes.view(), guarded));
    EXPECT_TRUE(TryParseReal(std::string(text), plain));
    EXPECT_EQ(guarded, plain);
  }
  const BytesBeforeAGuardPage integer("1234");
  EXPECT_EQ(ParseInteger(integer.view(), 1), 1234);
}

// Fields longer than the stretch read between two checks for an interrupt:
// runs of digits, blanks and exponent zeros that cross from one stretch
// into the next.
TEST(LongFields, ReadAlikeAcrossStretches) {
  const std::string run(70000, '0');
  const std::string blanks(70000, ' ');
  struct Case {
    std::string field;
    bool accepted;
    double value;
  };
  // Leading zeros carry no weight in the number or in its exponent, so "1e", 70000 zeros and "3"
  // make 1000. Behind a nonzero digit they count even after the point: "2." and the run is
  // refused, although its value is 2, while "-0." and the run stays zero.
  const Case cases[] = {
      {run + "1.5", true, 1.5},
      {"-0." + run, true, -0.0},
      {blanks + "-2" + blanks, true, -2},
      {"1e" + run + "3", true, 1000},
      {"1" + run, false, 0},  // beyond the extended range
      {"2." + run, false, 0},
      {"1e" + run + "5000", false, 0},
  };
  // The plain reader goes through the same table, so it must accept, refuse and round as
  // TryParseReal does.
  for (bool (*parse)(std::string_view, double&) :
       {&TryParseReal, &TryParseRealPlain}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.field.substr(0, 8) + "... of " +
                   std::to_string(c.field.size()) + " bytes");
      double value = -1;
      EXPECT_EQ(parse(c.field, value), c.accepted);
      // What a refusal leaves in `value` is not checked here.
      if (c.accepted) {
        EXPECT_SAME_DOUBLE(c.value, value);
      }
    }
  }
  EXPECT_EQ(ParseInteger(run + "12", 1), 12);
  EXPECT_EQ(ParseInteger(blanks + "-$" + run + "1F", 1), -31);
  // The foreign byte comes only after 70000 valid zeros, and the whole field is still refused.
  EXPECT_EQ(ParseInteger(run + "x", 1), 1);
}

TEST(LongFieldsDeathTest, RaiseAnInterruptWhileRead) {
  const std::string run(1 << 20, '0');
  const std::string blanks(1 << 20, ' ');
  struct Case {
    const char* what;
    std::function<void()> read;
  };
  double value = 0;
  // Each case puts the long run into another part of a field, because each such loop needs its own
  // check for an interrupt. Whether the field is accepted plays no part.
  const Case cases[] = {
      {"integer digits", [&] { TryParseReal("1" + run, value); }},
      {"fraction digits", [&] { TryParseReal("0." + run, value); }},
      {"zeros, plain reader", [&] { TryParseRealPlain(run, value); }},
      {"digits, short-significand tier",
       [&] { ReadShortSignificandSwar(run, value); }},
      {"leading blanks", [&] { TryParseReal(blanks + "1", value); }},
      {"trailing blanks", [&] { TryParseReal("1" + blanks, value); }},
      {"exponent zeros", [&] { TryParseReal("1e" + run, value); }},
      {"integer zeros", [&] { ParseInteger(run, 1); }},
      {"hexadecimal zeros", [&] { ParseInteger("$" + run, 1); }},
      {"blanks before an integer", [&] { ParseInteger(blanks + "1", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The statement runs in a child process, so neither the traps nor the signal reach the other
    // tests. The traps must be set before raise, since an untrapped SIGINT would end the child at
    // once. The signal then stays pending until the reader checks for it and EControlC is thrown.
    EXPECT_EXIT(
        {
          TrapSignals();
          raise(SIGINT);
          try {
            c.read();
          } catch (const EControlC&) {
            _exit(0);
          }
          _exit(2);  // read to its end without a check
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
