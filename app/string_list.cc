#include "app/string_list.h"

#include <cstdint>

#include "runtime/errors.h"
#include "runtime/locale_text.h"
#include "runtime/message_format.h"
#include "runtime/signal_traps.h"

bool TStringList::HasItem(int32_t index) const {
  if (index < 0 || index == INT32_MAX) return false;
  while (items_.size() <= static_cast<size_t>(index) && !lines_.AtEnd()) {
    CheckPendingSignal();
    items_.push_back(lines_.Next());
  }
  return static_cast<size_t>(index) < items_.size();
}

int32_t TStringList::CountWithLinesLeft() const {
  if (line_count_ < 0)
    line_count_ = static_cast<int64_t>(items_.size()) + lines_.CountLeft();
  return line_count_ < INT32_MAX ? static_cast<int32_t>(line_count_)
                                 : INT32_MAX;
}

void TStringList::RaiseIndexError(int32_t index) {
  Raise(EStringListError(FormatMessage(
      LocaleText(u"リストのインデックスが範囲を超えています (%d)"), {index})));
}
