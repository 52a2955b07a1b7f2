// Lines and fields are views into the bytes they come from: none may read
// past the end of those bytes, stop short at a NUL or a lone CR, or lose
// its place in a line longer than a huge page.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/string_list.h"
#include "app/text_rules.h"
#include "app/text_rules_internal.h"
#include "tests/string_list_items.h"

namespace {

// `content` placed so that it ends exactly where a page that may not be
// read begins: any read past its end faults.
class BytesBeforeAGuardPage {
 public:
  explicit BytesBeforeAGuardPage(const std::string& content) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (content.size() + page - 1) / page + 1;
    size_ = pages * page;
    void* block = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<char*>(block);
    char* const guard = base_ + size_ - page;
    mprotect(guard, page, PROT_NONE);
    bytes_ = guard - content.size();
    std::memcpy(bytes_, content.data(), content.size());
    view_ = std::string_view(bytes_, content.size());
  }
  ~BytesBeforeAGuardPage() { munmap(base_, size_); }
  std::string_view view() const { return view_; }

 private:
  char* base_;
  size_t size_;
  char* bytes_;
  std::string_view view_;
};

TEST(TextRulesViews, LinesAndFieldsEndWhereTheirBytesEnd) {
  struct Case {
    std::string content;
    Strings lines;
    Strings last_line_fields;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"2\n1,2,3", {"2", "1,2,3"}, {"1", "2", "3"}},
      {"1,2,", {"1,2,"}, {"1", "2", ""}},
      {"a,\"b", {"a,\"b"}, {"a", "b"}},
      {"a,\"b\"", {"a,\"b\""}, {"a", "b"}},
      {"a,\"b\"\"\"", {"a,\"b\"\"\""}, {"a", "b\""}},
      {"a,\"b\"\"", {"a,\"b\"\""}, {"a", "b\""}},
      {"\"", {"\""}, {""}},
      {"1,2\r", {"1,2"}, {"1", "2"}},
      // CR without LF ends a line; the next line starts right behind it.
      {"1,2\r3,4", {"1,2", "3,4"}, {"3", "4"}},
      {"1,2\r\n3,\"4\"\r", {"1,2", "3,\"4\""}, {"3", "4"}},
      // A NUL ends the content, within a line and within a field.
      {"1,2" + nul + ",3\n4", {"1,2"}, {"1", "2"}},
      {"1,\"2" + nul + "\"", {"1,\"2"}, {"1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    const BytesBeforeAGuardPage bytes(c.content);
    TStringList lines;
    SplitContent(bytes.view(), lines);
    ASSERT_EQ(Items(lines), c.lines);
    // The last line's fields, split from the line as a view of the content,
    // so that its last byte is the content's.
    TStringList fields;
    SplitFields(lines.Get(lines.Count() - 1), fields);
    EXPECT_EQ(Items(fields), c.last_line_fields);
  }
}

TEST(TextRulesViews, NumbersEndWhereTheirFieldEnds) {
  for (const char* text : {"1.5e3", "-2", "7.", "1e", " 3 "}) {
    SCOPED_TRACE(text);
    const BytesBeforeAGuardPage bytes(text);
    double guarded = 0, plain = 0;
    EXPECT_TRUE(TryParseReal(bytes.view(), guarded));
    EXPECT_TRUE(TryParseReal(std::string(text), plain));
    EXPECT_EQ(guarded, plain);
  }
  const BytesBeforeAGuardPage integer("1234");
  EXPECT_EQ(ParseInteger(integer.view(), 1), 1234);
}

TEST(TextRulesViews, LineLongerThanAHugePageKeepsEveryField) {
  // 400,000 fields make a line of over 2 MiB, then a short line follows.
  std::string line;
  const int count = 400000;
  for (int i = 0; i < count; ++i) line += std::to_string(i) + ",";
  line += "\"last\"\"one\"";
  ASSERT_GT(line.size(), size_t{2} << 20);
  const std::string path = testing::TempDir() + "text_rules_views_long";
  std::ofstream(path, std::ios::binary) << line << "\r\nnext";
  TStringList lines;
  LoadLines(path, lines);
  std::remove(path.c_str());
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Get(0), line);
  EXPECT_EQ(lines.Get(1), "next");
  TStringList fields;
  SplitFields(lines.Get(0), fields);
  ASSERT_EQ(fields.Count(), count + 1);
  EXPECT_EQ(fields.Get(0), "0");
  EXPECT_EQ(fields.Get(count - 1), std::to_string(count - 1));
  EXPECT_EQ(fields.Get(count), "last\"one");
}

}  // namespace
