#include "core/row_table.h"

#include <cstddef>
#include <cstdint>

RowTable::RowTable(int32_t rows, int32_t cols)
    : table_(rows, /*counted_size=*/4) {
  CheckBlockSize(cols, sizeof(double));
  // Both counts lie below 2^31, so the product fits in 64 bits. A system far
  // beyond the machine's memory is refused here at once, before anything is
  // touched, instead of failing (or being killed) part way through.
  elements_ =
      ObtainZeroedBytes(static_cast<std::size_t>(rows) *
                        static_cast<std::size_t>(cols) * sizeof(double));
  double* row = static_cast<double*>(elements_.data());
  for (int32_t i = 0; i < rows; ++i, row += cols) table_[i] = row;
}
