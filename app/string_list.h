// An ordered list of byte strings: the lines of an equation file, or the
// fields of one line; and the cursor that splits a text into lines.
#ifndef CALC_MATRIX_APP_STRING_LIST_H_
#define CALC_MATRIX_APP_STRING_LIST_H_

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "app/file_reader.h"
#include "core/byte_block.h"

// Walks the lines of a text that holds no NUL. LF, CR and CR LF each end
// one line, so "1\n\r2" and "1\r\r\n2" are three lines with an empty one in
// the middle; a last line without an end counts; an end at the very end
// adds no empty line; an empty text has no lines. The lines are views into
// the text. Long lines are searched in stretches, between which a pending
// interrupt is raised.
class LineCursor {
 public:
  LineCursor() = default;  // at the end of an empty text
  explicit LineCursor(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()) {}

  bool AtEnd() const { return p_ == end_; }
  // The next line. Must not be called at the end.
  std::string_view Next();
  // How many lines are left, counted without taking them.
  int64_t CountLeft() const;

 private:
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  // The first LF at or behind p_ (end_ when none), or null before the
  // first search. Remembered between lines, so that a text without LF is
  // searched for it once, and a CR is searched for only up to it: in a text
  // of LF line ends that search passes over a line the search for its LF
  // has just brought into the cache.
  const char* next_lf_ = nullptr;
};

// The items are views, not copies: into bytes the list holds itself (a
// file's content, or items made of new bytes), or into bytes its filler
// keeps alive for as long as the items are read (the line a fields list was
// split from). Clearing keeps the room for items, so a list refilled for
// every line obtains memory only while it grows.
//
// A lines list takes its items from a text (SetLines), splitting a line off
// only when an index first reaches it: the lines a run never asks for cost
// no memory, however many there are.
class TStringList {
 public:
  // At most INT32_MAX: items beyond it cannot be reached by index. Lines
  // not yet split off are counted without being kept.
  int32_t Count() const {
    if (!lines_.AtEnd()) return CountWithLinesLeft();
    return items_.size() < INT32_MAX ? static_cast<int32_t>(items_.size())
                                     : INT32_MAX;
  }
  // Raises EStringListError for an index outside 0 .. Count() - 1. Inline,
  // as every field of an equation file is taken through it.
  std::string_view Get(int32_t index) const {
    if (index >= 0 && static_cast<size_t>(index) < items_.size()) [[likely]]
      return items_[static_cast<size_t>(index)];
    if (!HasItem(index)) RaiseIndexError(index);
    return items_[static_cast<size_t>(index)];
  }
  // Whether 0 <= index < Count(), splitting lines off up to `index` only.
  bool HasItem(int32_t index) const;

  // Removes the items, the lines not yet split off and the bytes made for
  // items; held content stays.
  void Clear() {
    items_.clear();
    made_.clear();
    lines_ = LineCursor();
    line_count_ = -1;
  }
  // Adds a view of bytes that stay put while the list is read.
  void Add(std::string_view item) { items_.push_back(item); }
  // Adds an item of new bytes, all of `bytes`, which the list keeps until
  // it is cleared.
  void AddMade(ByteBlock bytes) {
    made_.push_back(std::move(bytes));
    const ByteBlock& kept = made_.back();
    items_.emplace_back(static_cast<const char*>(kept.data()), kept.size());
  }
  // Replaces the items by the lines of `text` (LineCursor), which holds no
  // NUL and stays put while the list is read: held content, or bytes of
  // the caller's.
  void SetLines(std::string_view text) {
    Clear();
    lines_ = LineCursor(text);
  }
  // Makes the list hold `content`, the bytes its items point into.
  void Hold(FileContent content) { content_ = std::move(content); }

 private:
  [[noreturn]] static void RaiseIndexError(int32_t index);
  int32_t CountWithLinesLeft() const;

  // Lines are split off into items_ as indexes reach them, from a const
  // list too: what the list holds does not change, only how much of it is
  // split.
  mutable std::vector<std::string_view> items_;
  mutable LineCursor lines_;
  // All the lines, split off or not, once counted; -1 before.
  mutable int64_t line_count_ = -1;
  // A deque never moves its elements, so views of them stay valid.
  std::deque<ByteBlock> made_;
  FileContent content_;
};

#endif  // CALC_MATRIX_APP_STRING_LIST_H_
