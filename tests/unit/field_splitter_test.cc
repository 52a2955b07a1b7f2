#include "app/field_splitter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/field_ends_swar.h"
#include "app/field_splitter_internal.h"
#include "app/line_reader.h"
#include "app/string_list.h"
#include "runtime/errors.h"
#include "runtime/signal_traps.h"
#include "tests/test_util.h"
#include "tests/unit/guarded_bytes.h"
#include "tests/unit/other_byte_order.h"

namespace {

// Each way of splitting a line, which must give the same fields: the one
// the program takes on this processor and the portable one, eight bytes at
// a time (on x86-64 the other, SSE2, path).
struct Splitter {
  const char* name;
  void (*split)(std::string_view line, TStringList& fields, int32_t max_fields);
};

void PrintTo(const Splitter& splitter, std::ostream* out) {
  *out << splitter.name;
}

class SplitFieldsTest : public testing::TestWithParam<Splitter> {
 protected:
  void Split(std::string_view line, TStringList& fields,
             int32_t max_fields = INT32_MAX) const {
    GetParam().split(line, fields, max_fields);
  }
};

INSTANTIATE_TEST_SUITE_P(, SplitFieldsTest,
                         testing::Values(Splitter{"Native", SplitFields},
                                         Splitter{"Swar", SplitFieldsSwar}),
                         [](const testing::TestParamInfo<Splitter>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(SplitFieldsTest, SplitsAtCommasAndBlanksWithQuotes) {
  struct Case {
    std::string line;
    Strings fields;
  };
  const Case cases[] = {
      {"1,2,3", {"1", "2", "3"}},
      {" 1 , 2 ,3 ", {"1", "2", "3"}},
      {"1 2\t3", {"1", "2", "3"}},
      {"1\x01\x1F\x20"
       "2",
       {"1", "2"}},
      {"a,,b", {"a", "", "b"}},
      {"1 , , 2", {"1", "", "2"}},
      {",a", {"", "a"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},
      {",", {"", ""}},
      {"", {}},
      {" \t ", {}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"\"", {""}},
      {"\"\"\"\"", {"\""}},
      {"\" 2 \" ,3", {" 2 ", "3"}},
      {"\"1\"2", {"1", "2"}},
      {"\"a\"b\"c\"", {"a", "b\"c\""}},
      {"1\"2", {"1\"2"}},
      {"\"1.5", {"1.5"}},
      {"\"a\"\"", {"a\""}},
      {"x,\"", {"x", ""}},
      {"\"1,5\",2", {"1,5", "2"}},
      {"1,5,2", {"1", "5", "2"}},
      {"\x7F\x80\xFF,\xA4\xA2", {"\x7F\x80\xFF", "\xA4\xA2"}},
      {std::string("a\0b", 3), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    TStringList fields;
    fields.Add("left over");
    Split(c.line, fields);
    EXPECT_EQ(Items(fields), c.fields) << testing::PrintToString(c.line);
  }
}

TEST_P(SplitFieldsTest, KeepsNoMoreThanTheFieldsAsked) {
  struct Case {
    std::string line;
    int32_t max_fields;
    Strings fields;
  };
  const std::string long_plain = "1" + std::string(200, ',');  // 201 fields
  const Case cases[] = {
      {"1,2,3", 1, {"1"}},
      {"1,2,3", 2, {"1", "2"}},
      {"1,2,3", 3, {"1", "2", "3"}},
      {"1,2,3", 4, {"1", "2", "3"}},
      {"1,", 1, {"1"}},
      {"1,", 2, {"1", ""}},
      {"\"a\"\"b\",\"c\" d", 2, {"a\"b", "c"}},
      {long_plain, 3, {"1", "", ""}},
      {long_plain, 100, Strings(1, "1")},
  };
  for (const Case& c : cases) {
    Strings expected = c.fields;
    if (c.max_fields == 100) expected.resize(100, "");
    TStringList fields;
    Split(c.line, fields, c.max_fields);
    EXPECT_EQ(Items(fields), expected)
        << testing::PrintToString(c.line) << " up to " << c.max_fields;
  }
}

// An interrupt that is pending while a long line is split is raised within
// the split, before the line's end.
TEST(SplitFieldsDeathTest, RaisesAnInterruptWithinALongLine) {
  std::string line;
  for (int i = 0; i < 100000; ++i) line += "123,";
  EXPECT_EXIT(
      {
        TrapSignals();
        TStringList fields;
        raise(SIGINT);
        try {
          SplitFields(line, fields);
        } catch (const EControlC&) {
          _exit(fields.Count() < 100000 ? 0 : 2);
        }
        _exit(3);
      },
      testing::ExitedWithCode(0), "");
}

// A run of blanks is read a stretch at a time, with a check for an
// interrupt between two: here the line's bytes end at a page that faults,
// two stretches into the run, and the line claims to go on. With an
// interrupt pending the run must end in it, not in a fault.
TEST(SplitFieldsDeathTest, RaisesAPendingInterruptWithinALongRunOfBlanks) {
  const std::string blanks(2 * (64 << 10), ' ');
  const BytesBeforeAGuardPage bytes(blanks);
  const std::string_view line(bytes.view().data(), blanks.size() + (1 << 20));
  for (const Splitter& splitter :
       {Splitter{"Native", SplitFields}, Splitter{"Swar", SplitFieldsSwar}}) {
    SCOPED_TRACE(splitter.name);
    EXPECT_EXIT(
        {
          TrapSignals();
          TStringList fields;
          raise(SIGINT);
          try {
            splitter.split(line, fields, INT32_MAX);
          } catch (const EControlC&) {
            _exit(0);
          } catch (...) {
            _exit(2);
          }
          _exit(3);
        },
        testing::ExitedWithCode(0), "");
  }
}

// Every byte value at every place of a plain field, across the blocks of
// bytes tested together: only the blanks 0x01 .. 0x20 and the comma end
// it; NUL, the bytes next to those bounds, the double quote and the bytes
// with the high bit set are ordinary.
TEST_P(SplitFieldsTest, OnlyBlanksAndCommasEndAPlainField) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool ends = (byte >= 0x01 && byte <= 0x20) || c == ',';
    for (size_t before = 1; before <= 72; ++before) {
      const std::string head(before, 'a'), tail(81 - before, 'a');
      const std::string line = head + c + tail;
      BytesBeforeAGuardPage bytes(line);
      TStringList fields;
      Split(bytes.view(), fields);
      const Strings expected = ends ? Strings{head, tail} : Strings{line};
      ASSERT_EQ(Items(fields), expected)
          << "byte " << byte << " after " << before;
    }
  }
}

// Stretches of 64 bytes for the portable finder: each byte value at each
// place among digits (for the ends and masks) and among blanks (for the
// skip), and random mixes of the bytes the masks tell apart.
std::vector<std::string> FinderStretches() {
  std::vector<std::string> stretches;
  for (const char filler : {'7', ' '}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < 64; ++at) {
        std::string stretch(64, filler);
        stretch[at] = static_cast<char>(byte);
        stretches.push_back(stretch);
      }
    }
  }
  std::mt19937_64 random(8);
  constexpr char kMix[] = ",\"07 \t\x01\x21\x7F\x80\xFF";  // and NUL
  for (int i = 0; i < 1000; ++i) {
    std::string stretch(64, ' ');
    for (char& c : stretch) c = kMix[random() % sizeof kMix];
    stretches.push_back(stretch);
  }
  return stretches;
}

// The portable finder, given this processor's byte order and, from bytes
// with every eight reversed, the other one, must find what the bytes
// counted one by one give: its loads are the only place the order could
// show.
TEST(SwarFieldEnds, FindsTheSameEndsInEitherByteOrder) {
  for (const std::string& stretch : FinderStretches()) {
    StretchMasks expected;
    size_t first_end = 64, first_other = 64;
    for (size_t at = 64; at-- > 0;) {
      const char c = stretch[at];
      const uint64_t bit = uint64_t{1} << at;
      if (IsBlank(c) || c == ',') {
        expected.ends |= bit;
        first_end = at;
      }
      if (!IsBlank(c)) first_other = at;
      if (c == ',') expected.commas |= bit;
      if (c == '"') expected.quotes |= bit;
    }
    const auto check = [&](auto finder, const std::string& bytes) {
      const char* const p = bytes.data();
      const StretchMasks masks = decltype(finder)::MasksOf(p);
      EXPECT_EQ(masks.ends, expected.ends);
      EXPECT_EQ(masks.commas, expected.commas);
      EXPECT_EQ(masks.quotes, expected.quotes);
      EXPECT_EQ(
          static_cast<size_t>(decltype(finder)::FindFieldEnd(p, p + 64) - p),
          first_end);
      EXPECT_EQ(
          static_cast<size_t>(decltype(finder)::SkipBlanks(p, p + 64) - p),
          first_other);
    };
    SCOPED_TRACE(testing::PrintToString(stretch));
    {
      SCOPED_TRACE("this processor's order");
      check(SwarFieldEnds<>(), stretch);
    }
    {
      SCOPED_TRACE("the other order");
      check(SwarFieldEnds<kOtherOrder>(), EveryEightReversed(stretch));
    }
    if (HasFailure()) return;
  }
}

// Lines and fields are views into the bytes they come from: none may read
// past the end of those bytes, stop short at a NUL or a lone CR, or lose
// its place in a line longer than a huge page.

TEST_P(SplitFieldsTest, LineLongerThanAHugePageKeepsEveryField) {
  // 400,000 fields make a line of over 2 MiB, then a short line follows.
  std::string line;
  const int count = 400000;
  for (int i = 0; i < count; ++i) line += std::to_string(i) + ",";
  line += "\"last\"\"one\"";
  ASSERT_GT(line.size(), size_t{2} << 20);
  // One file per process: ctest runs each path's instance in its own, at
  // the same time.
  const std::string path =
      testing::TempDir() + "text_rules_views_long." + std::to_string(getpid());
  std::ofstream(path, std::ios::binary) << line << "\r\nnext";
  TStringList lines;
  LoadLines(path, lines);
  std::remove(path.c_str());
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Get(0), line);
  EXPECT_EQ(lines.Get(1), "next");
  TStringList fields;
  Split(lines.Get(0), fields);
  ASSERT_EQ(fields.Count(), count + 1);
  EXPECT_EQ(fields.Get(0), "0");
  EXPECT_EQ(fields.Get(count - 1), std::to_string(count - 1));
  EXPECT_EQ(fields.Get(count), "last\"one");
}

// Lines of random plain fields, 1 to 130 bytes each, between random
// separators, so that field ends fall at every place within and across the
// stretches of bytes that are tested together, and the last ones lie near
// the end of the line, which is followed by a page that may not be read.
TEST_P(SplitFieldsTest, EveryFieldEndIsFoundWhereverItFalls) {
  std::mt19937_64 random(64);
  const std::string alphabet = "0123456789.-+eEx\"\x7f\xff";
  const std::string separators[] = {",",     " ",    "\t",       " , ",
                                    ",\t\t", "\x01", "\x20\x20,"};
  for (int i = 0; i < 300; ++i) {
    Strings expected;
    std::string line(random() % 3, ' ');
    const int count = 1 + static_cast<int>(random() % 40);
    for (int f = 0; f < count; ++f) {
      if (f > 0) line += separators[random() % std::size(separators)];
      std::string field;
      const size_t length = 1 + random() % 130;
      // A double quote is ordinary inside a plain field, but would open a
      // quoted one in front.
      while (field.size() < length) {
        const char c = alphabet[random() % alphabet.size()];
        if (!(field.empty() && c == '"')) field += c;
      }
      line += field;
      expected.push_back(field);
    }
    line.append(random() % 3, ' ');
    BytesBeforeAGuardPage bytes(line);
    TStringList fields;
    Split(bytes.view(), fields);
    ASSERT_EQ(Items(fields), expected) << line;
  }
}

// Long lines of plain and quoted fields (holding commas, blanks and paired
// quotes) between single commas, blanks and double commas, so that a comma
// followed by a quote, a blank or another comma falls at every place of a
// stretch of 64 bytes, its last byte included.
TEST_P(SplitFieldsTest, QuotedFieldsBehindCommasAreFoundWhereverTheyFall) {
  std::mt19937_64 random(6464);
  const std::string plain_bytes = "0123456789.-+eE\"\x7f";
  const std::string quoted_bytes = "0123456789, \t\"";
  for (int i = 0; i < 400; ++i) {
    Strings expected;
    std::string line;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int f = 0; f < count; ++f) {
      if (f > 0) {
        switch (random() % 5) {
          case 0:
            line += ' ';
            break;
          case 1:
            line += ",,";
            expected.push_back("");
            break;
          case 2:
            line += ", ";
            break;
          default:
            line += ',';
            break;
        }
      }
      std::string field;
      const size_t length = random() % 40;
      if (random() % 3 == 0) {
        line += '"';
        for (size_t b = 0; b < length; ++b) {
          const char c = quoted_bytes[random() % quoted_bytes.size()];
          field += c;
          line += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        line += '"';
      } else {
        while (field.size() < length + 1) {
          const char c = plain_bytes[random() % plain_bytes.size()];
          if (!(field.empty() && c == '"')) field += c;
        }
        line += field;
      }
      expected.push_back(field);
    }
    BytesBeforeAGuardPage bytes(line);
    TStringList fields;
    Split(bytes.view(), fields);
    ASSERT_EQ(Items(fields), expected) << line;
  }
}

}  // namespace
