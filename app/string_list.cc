#include "app/string_list.h"

#include "runtime/errors.h"
#include "runtime/locale_text.h"
#include "runtime/message_format.h"

void TStringList::RaiseIndexError(int32_t index) {
  Raise(EStringListError(FormatMessage(
      LocaleText(u"リストのインデックスが範囲を超えています (%d)"), {index})));
}
