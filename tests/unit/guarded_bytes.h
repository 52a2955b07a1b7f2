// Bytes that end where a page that may not be read begins, for the tests of
// the readers that work on views: any read past their end faults.
#ifndef CALC_MATRIX_TESTS_UNIT_GUARDED_BYTES_H_
#define CALC_MATRIX_TESTS_UNIT_GUARDED_BYTES_H_

#include <cstddef>
#include <string>
#include <string_view>

// `content` placed so that it ends exactly where a page that may not be
// read begins: any read past its end faults.
class BytesBeforeAGuardPage {
 public:
  explicit BytesBeforeAGuardPage(const std::string& content);
  ~BytesBeforeAGuardPage();
  BytesBeforeAGuardPage(const BytesBeforeAGuardPage&) = delete;
  BytesBeforeAGuardPage& operator=(const BytesBeforeAGuardPage&) = delete;

  std::string_view view() const { return view_; }

 private:
  char* base_;
  std::size_t size_;
  std::string_view view_;
};

#endif  // CALC_MATRIX_TESTS_UNIT_GUARDED_BYTES_H_
