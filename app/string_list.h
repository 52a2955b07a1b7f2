// An ordered list of byte strings: the lines of an equation file, or the
// fields of one line.
#ifndef CALC_MATRIX_APP_STRING_LIST_H_
#define CALC_MATRIX_APP_STRING_LIST_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_reader.h"

// The items are views, not copies: into bytes the list holds itself (a
// file's content, or items made of new bytes), or into bytes its filler
// keeps alive for as long as the items are read (the line a fields list was
// split from). Clearing keeps the room for items, so a list refilled for
// every line obtains memory only while it grows.
class TStringList {
 public:
  // At most INT32_MAX: items beyond it cannot be reached by index.
  int32_t Count() const {
    return items_.size() < INT32_MAX ? static_cast<int32_t>(items_.size())
                                     : INT32_MAX;
  }
  // Raises EStringListError for an index outside 0 .. Count() - 1. Inline,
  // as every field of an equation file is taken through it.
  std::string_view Get(int32_t index) const {
    if (index < 0 || index >= Count()) RaiseIndexError(index);
    return items_[static_cast<size_t>(index)];
  }

  // Removes the items and the bytes made for them; held content stays.
  void Clear() {
    items_.clear();
    made_.clear();
  }
  // Adds a view of bytes that stay put while the list is read.
  void Add(std::string_view item) { items_.push_back(item); }
  // Adds an item of new bytes, which the list keeps until it is cleared.
  void AddMade(std::string item) {
    made_.push_back(std::move(item));
    items_.push_back(made_.back());
  }
  // Makes the list hold `content`, the bytes its items point into.
  void Hold(FileContent content) { content_ = std::move(content); }

 private:
  [[noreturn]] static void RaiseIndexError(int32_t index);

  std::vector<std::string_view> items_;
  // A deque never moves its elements, so views of them stay valid.
  std::deque<std::string> made_;
  FileContent content_;
};

#endif  // CALC_MATRIX_APP_STRING_LIST_H_
