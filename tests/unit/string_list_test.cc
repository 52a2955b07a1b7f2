/*
 * Exercises a list of byte strings that is filled in two ways: item by item, by copy or by handing
 * over a finished block, or from one text that is split into lines only as far as an index asks.
 * Reads outside the list must raise EStringListError with the index in its message.
 */
#include "app/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "core/byte_block.h"
#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

TEST(StringList, KeepsItemsInOrderUntilCleared) {
  TStringList list;
  EXPECT_EQ(list.Count(), 0);
  // The length is given because the string would otherwise end at the NUL; the list must keep all
  // three bytes.
  const std::string bytes("a\0b", 3);
  list.Add("first");
  list.Add("");
  list.Add(bytes);
  // Made items live in the list itself, however many are added.
  for (int i = 0; i < 40; ++i) {
    ByteBlock made;
    // The first block has size 0, so an empty block must map and be accepted too.
    ASSERT_TRUE(made.Map(static_cast<size_t>(i)));
    std::fill_n(static_cast<char*>(made.data()), i, 'x');
    list.AddMade(std::move(made));
  }
  ASSERT_EQ(list.Count(), 43);
  EXPECT_EQ(list.Get(0), "first");
  EXPECT_EQ(list.Get(1), "");
  EXPECT_EQ(list.Get(2), bytes);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(list.Get(3 + i), std::string(i, 'x'));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// The order of calls matters: index 1 is read before anything is counted, and 3 before 2, so lines
// are split off in part and then revisited. LF, CR LF and CR each end a line, giving "a", "b", ""
// and "c".
TEST(StringList, SplitsLinesOffAsIndexesReachThemAndCountsTheRest) {
  const std::string text = "a\nb\r\n\rc";
  TStringList list;
  list.SetLines(text);
  EXPECT_TRUE(list.HasItem(1));
  EXPECT_EQ(list.Get(1), "b");
  // Counted with "" and "c" not yet split off.
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(3), "c");
  EXPECT_EQ(list.Get(2), "");
  EXPECT_EQ(list.Get(0), "a");
  EXPECT_FALSE(list.HasItem(4));
  EXPECT_FALSE(list.HasItem(-1));
  EXPECT_THROW(list.Get(4), EStringListError);
  // Replaces the earlier text together with the lines already split from it.
  list.SetLines("x");
  EXPECT_EQ(Items(list), Strings{"x"});
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.HasItem(0));
}

TEST(StringList, GetOutsideTheListRaisesStringListError) {
  TStringList list;
  list.Add("a");
  EXPECT_EQ(list.Get(0), "a");
  // The first index past the end, one below the start and the greatest int32_t.
  for (int32_t index : {1, -1, 2147483647}) {
    try {
      list.Get(index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const EStringListError& error) {
      // Only the end is compared, as the words before it depend on the locale.
      const std::string tail = "(" + std::to_string(index) + ")";
      const std::string& message = error.Message();
      // A shorter message would make the subtraction below wrap round.
      ASSERT_GE(message.size(), tail.size());
      EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    }
  }
}

TEST(StringList, IndexMessageIsConvertedIntoTheLocalesCharacterSet) {
  Utf8Messages utf8;
  TStringList list;
  try {
    list.Get(0);
    ADD_FAILURE() << "no error for 0";
  } catch (const EStringListError& error) {
    EXPECT_EQ(error.Message(), "リストのインデックスが範囲を超えています (0)");
  }
}

}  // namespace
