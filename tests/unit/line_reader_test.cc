#include "app/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/field_splitter.h"
#include "app/line_reader_internal.h"
#include "app/string_list.h"
#include "runtime/errors.h"
#include "tests/test_util.h"
#include "tests/unit/guarded_bytes.h"

namespace {

TEST(LoadLines, SplitsContentIntoLines) {
  struct Case {
    std::string content;
    Strings lines;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"1\n2", {"1", "2"}},
      {"1\r\n2\r\n", {"1", "2"}},
      {"1\r2", {"1", "2"}},
      {"1\n\r2", {"1", "", "2"}},
      {"1\r\r\n2", {"1", "", "2"}},
      {"x\n\n", {"x", ""}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"", {}},
      {"a" + nul + "b\nc", {"a"}},
      {nul + "a\nb", {}},
      {"a\n" + nul + "b", {"a"}},
      {"a\nb" + nul, {"a", "b"}},
      {"\xEF\xBB\xBF"
       "2\n\x80\xFF,\t\x01",
       {"\xEF\xBB\xBF"
        "2",
        "\x80\xFF,\t\x01"}},
      {"1\r\r2\n\n3\r\n\r\n4", {"1", "", "2", "", "3", "", "4"}},
  };
  TempDir dir;
  int index = 0;
  for (const Case& c : cases) {
    const std::string file =
        dir.Write("case" + std::to_string(index++), c.content);
    TStringList lines;
    lines.Add("left over");
    LoadLines(file, lines);
    EXPECT_EQ(Items(lines), c.lines) << testing::PrintToString(c.content);
  }
}

TEST(LoadLines, ReadsLongFilesWhole) {
  // Many short lines with CR-only ends, and one long line.
  std::string content;
  for (int i = 0; i < 100000; ++i) content += std::to_string(i) + "\r";
  const std::string long_line(3 << 20, 'z');
  content += long_line;
  TempDir dir;
  TStringList lines;
  LoadLines(dir.Write("long", content), lines);
  ASSERT_EQ(lines.Count(), 100001);
  EXPECT_EQ(lines.Get(99999), "99999");
  EXPECT_EQ(lines.Get(100000), long_line);
}

std::string CurrentDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// Runs LoadLines on a path that cannot be read and returns the message of
// the EFOpenError it must raise; the list must stay as it was.
std::string OpenErrorMessage(const std::string& path) {
  TStringList lines;
  lines.Add("kept");
  try {
    LoadLines(path, lines);
  } catch (const EFOpenError& error) {
    EXPECT_STREQ(error.ClassName(), "EFOpenError");
    EXPECT_NE(error.Address(), 0u);
    EXPECT_EQ(Items(lines), Strings{"kept"}) << path;
    return error.Message();
  }
  ADD_FAILURE() << "no EFOpenError for " << path;
  return "";
}

TEST(LoadLines, MissingFileRaisesOpenErrorWithAbsolutePath) {
  const std::string relative = "no such dir/no such file.txt";
  const std::string message = OpenErrorMessage(relative);
  EXPECT_NE(message.find("\"" + CurrentDirectory() + "/" + relative + "\""),
            std::string::npos)
      << message;
  EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos) << message;

  const std::string absolute = "/nonexistent-dir/%s%d.txt";
  const std::string absolute_message = OpenErrorMessage(absolute);
  EXPECT_NE(absolute_message.find("\"" + absolute + "\""), std::string::npos)
      << absolute_message;
}

TEST(LoadLines, PathsThatNameNoRegularFileRaiseOpenError) {
  TempDir dir;
  const std::string directory_message = OpenErrorMessage(dir.path());
  EXPECT_NE(directory_message.find(dir.path()), std::string::npos);
  EXPECT_NE(directory_message.find(std::strerror(EISDIR)), std::string::npos)
      << directory_message;

  const std::string device_message = OpenErrorMessage("/dev/null");
  EXPECT_NE(device_message.find("/dev/null"), std::string::npos);
  EXPECT_NE(device_message.find(std::strerror(ENOTSUP)), std::string::npos)
      << device_message;
}

// Lines and fields are views into the bytes they come from: none may read
// past the end of those bytes, stop short at a NUL or a lone CR, or lose
// its place in a line longer than a huge page.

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

}  // namespace
