#include "app/decimal_separator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>

#include "app/decimal_separator_internal.h"

namespace {

// Selects a numeric locale for one test (from the test locales, which
// setlocale finds through LOCPATH) and puts back what was in force.
class NumericLocale {
 public:
  explicit NumericLocale(const char* name)
      : saved_(setlocale(LC_NUMERIC, nullptr)) {
    setenv("LOCPATH", CALC_MATRIX_TEST_LOCALES, 1);
    selected_ = setlocale(LC_NUMERIC, name) != nullptr;
    unsetenv("LOCPATH");
  }
  ~NumericLocale() {
    setlocale(LC_NUMERIC, saved_.c_str());
    SetDecimalSeparator('.');
  }
  bool selected() const { return selected_; }

 private:
  std::string saved_;
  bool selected_ = false;
};

TEST(ChooseDecimalSeparator, TakesTheRadixOfTheNumericLocale) {
  struct Case {
    const char* locale;
    char separator;
  };
  for (const Case& c : {Case{"de_DE.UTF-8", ','}, Case{"C", '.'}}) {
    SCOPED_TRACE(c.locale);
    NumericLocale locale(c.locale);
    ASSERT_TRUE(locale.selected());
    SetDecimalSeparator(c.separator == '.' ? ',' : '.');
    ChooseDecimalSeparator();
    EXPECT_EQ(DecimalSeparator(), c.separator);
  }
}

}  // namespace
