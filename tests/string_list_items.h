// The items of a TStringList as strings of their own, for comparisons.
#ifndef CALC_MATRIX_TESTS_STRING_LIST_ITEMS_H_
#define CALC_MATRIX_TESTS_STRING_LIST_ITEMS_H_

#include <string>
#include <vector>

#include "app/string_list.h"

using Strings = std::vector<std::string>;

inline Strings Items(const TStringList& list) {
  Strings items;
  for (int32_t i = 0; i < list.Count(); ++i) items.emplace_back(list.Get(i));
  return items;
}

#endif  // CALC_MATRIX_TESTS_STRING_LIST_ITEMS_H_
