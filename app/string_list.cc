/*
 * Splits text into lines on demand. An index beyond items_ makes HasItem pull lines from the
 * cursor until it is reached, while counting scans the remainder without storing it. Both write
 * mutable members, so even const calls on one list must not overlap between threads.
 */
#include "app/string_list.h"

#include <cstddef>
#include <cstdint>

#include "app/byte_search.h"
#include "runtime/errors.h"
#include "runtime/locale_text.h"
#include "runtime/message_format.h"
#include "runtime/signal_traps.h"

bool TStringList::HasItem(int32_t index) const {
  // Count() is capped at INT32_MAX, so the highest valid index is INT32_MAX - 1.
  if (index < 0 || index == INT32_MAX) return false;
  while (items_.size() <= static_cast<size_t>(index) && !lines_.AtEnd()) {
    CheckPendingSignal();
    items_.push_back(lines_.Next());
  }
  return static_cast<size_t>(index) < items_.size();
}

int32_t TStringList::CountWithLinesLeft() const {
  // Splitting moves lines from lines_ to items_, so the cached sum stays right.
  if (line_count_ < 0)
    line_count_ = static_cast<int64_t>(items_.size()) + lines_.CountLeft();
  return line_count_ < INT32_MAX ? static_cast<int32_t>(line_count_)
                                 : INT32_MAX;
}

void TStringList::RaiseIndexError(int32_t index) {
  Raise(EStringListError(FormatMessage(
      LocaleText(u"リストのインデックスが範囲を超えています (%d)"), {index})));
}

std::string_view LineCursor::Next() {
  if (next_lf_ == nullptr || next_lf_ < p_)
    next_lf_ = FindByteInStretches(p_, end_, '\n');
  const char* const stop = FindByteInStretches(p_, next_lf_, '\r');
  const std::string_view line(p_, static_cast<size_t>(stop - p_));
  p_ = stop;
  if (p_ < end_ && *p_ == '\r') ++p_;
  if (p_ < end_ && *p_ == '\n') ++p_;
  return line;
}

int64_t LineCursor::CountLeft() const {
  if (p_ == end_) return 0;
  // Every LF ends a line, and so does every CR but one that an LF follows.
  int64_t ends = 0;
  const char* const end = end_;
  TakeInStretches(p_, end, [&ends, end](const char* p, const char* stop) {
    for (; p < stop; ++p) {
      // Looks ahead against `end`, not `stop`, as a stretch may part CR from LF.
      ends += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
    }
    return p;
  });
  // "a\nb" has one end plus an unterminated line: 2.
  const char last = end[-1];
  return ends + (last != '\n' && last != '\r');
}
