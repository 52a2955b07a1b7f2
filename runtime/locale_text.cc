/*
 * Converts UTF-16 text for output in the locale's character set, and selects that locale from the
 * environment.
 */
#include "runtime/locale_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "runtime/charset_conversion.h"
#include "runtime/error_kinds.h"
#include "runtime/errors.h"

std::string LocaleText(std::u16string_view text) {
  std::string out;
  if (!ConvertToLocaleCharset(text, out)) RaiseCodesetConversion();
  return out;
}

void AdoptLocaleForReports() {
  setlocale(LC_ALL, "");
  // A setlocale that fails changes nothing, so plain ASCII stays in force without "en_US".
  if (strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0)
    setlocale(LC_CTYPE, "en_US");
}
