// An ordered list of byte strings: the lines of an equation file, or the
// fields of one line.
#ifndef CALC_MATRIX_APP_STRING_LIST_H_
#define CALC_MATRIX_APP_STRING_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

class TStringList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Raises EStringListError for an index outside 0 .. Count() - 1.
  const std::string& Get(int32_t index) const;
  void Clear() { items_.clear(); }
  void Add(std::string item) { items_.push_back(std::move(item)); }

 private:
  std::vector<std::string> items_;
};

#endif  // CALC_MATRIX_APP_STRING_LIST_H_
