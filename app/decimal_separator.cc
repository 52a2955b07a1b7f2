/*
 * Copies the locale's radix byte into a plain global, so later reads need no locale call.
 */
#include "app/decimal_separator.h"

#include <clocale>

#include "app/decimal_separator_internal.h"

char decimal_separator_internal::g_separator = '.';

void ChooseDecimalSeparator() {
  char separator = '.';
  // This reflects an earlier setlocale call; without one the "C" locale is in force and gives ".".
  const struct lconv* conventions = std::localeconv();
  if (conventions != nullptr && conventions->decimal_point != nullptr &&
      conventions->decimal_point[0] != '\0') {
    separator = conventions->decimal_point[0];
  }
  decimal_separator_internal::g_separator = separator;
}

void SetDecimalSeparator(char separator) {
  decimal_separator_internal::g_separator = separator;
}
