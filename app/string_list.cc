#include "app/string_list.h"

#include "runtime/errors.h"
#include "runtime/locale_text.h"
#include "runtime/message_format.h"

std::string_view TStringList::Get(int32_t index) const {
  if (index < 0 || index >= Count()) {
    Raise(EStringListError(FormatMessage(
        LocaleText(u"リストのインデックスが範囲を超えています (%d)"),
        {index})));
  }
  return items_[static_cast<size_t>(index)];
}
