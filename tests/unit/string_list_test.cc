#include "app/string_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

TEST(StringList, KeepsItemsInOrderUntilCleared) {
  TStringList list;
  EXPECT_EQ(list.Count(), 0);
  // Items are views: their bytes must outlive the list's use of them.
  const std::string with_nul("a\0b", 3);
  list.Add("first");
  list.Add("");
  list.Add(with_nul);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), "first");
  EXPECT_EQ(list.Get(1), "");
  EXPECT_EQ(list.Get(2), std::string("a\0b", 3));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, GetOutsideTheListRaisesStringListError) {
  TStringList list;
  list.Add("a");
  EXPECT_EQ(list.Get(0), "a");
  for (int32_t index : {1, -1, 2147483647}) {
    try {
      list.Get(index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const EStringListError& error) {
      const std::string tail = "(" + std::to_string(index) + ")";
      const std::string& message = error.Message();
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
