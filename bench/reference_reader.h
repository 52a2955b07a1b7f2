// The plain reader that the program's input path is measured against.
#ifndef CALC_MATRIX_BENCH_REFERENCE_READER_H_
#define CALC_MATRIX_BENCH_REFERENCE_READER_H_

#include <cstddef>
#include <string>

namespace bench {

// A generated equation file's system as one plain row-major array of n rows
// of n + 1 doubles: the file streamed in 64 KiB chunks through
// std::from_chars, n taken from the first line, the fields separated by one
// comma or line feed. Nothing is checked beyond what the generated files
// need. The array is obtained from the system as malloc obtains a block this
// large in a fresh process, so its page faults count as they would there.
class PlainSystem {
 public:
  PlainSystem() = default;
  PlainSystem(const PlainSystem&) = delete;
  PlainSystem& operator=(const PlainSystem&) = delete;
  ~PlainSystem();

  // Reads the file at `path`; false when it cannot be read or parsed.
  bool Read(const std::string& path);

  int n() const { return n_; }
  double* row(int i) const {
    return values_ + static_cast<std::size_t>(i) * (n_ + 1);
  }

 private:
  int n_ = 0;
  double* values_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace bench

#endif  // CALC_MATRIX_BENCH_REFERENCE_READER_H_
