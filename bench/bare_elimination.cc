/*
 * Clears each pivot column above and below the pivot in one pass, so the matrix ends up diagonal
 * with its pivots left unscaled and no back substitution follows.
 */
#include "bench/bare_elimination.h"

#include <cmath>
#include <utility>

namespace bench {

bool ReferenceEliminate(double** rows, int row_count, int col_count) {
  for (int k = 0; k < row_count; ++k) {
    int pivot_index = k;
    double best = std::fabs(rows[k][k]);
    for (int r = k + 1; r < row_count; ++r) {
      const double magnitude = std::fabs(rows[r][k]);
      if (magnitude > best) {
        best = magnitude;
        pivot_index = r;
      }
    }
    if (best == 0.0) return false;
    std::swap(rows[k], rows[pivot_index]);

    const double* const pivot_row = rows[k];
    const long double pivot = pivot_row[k];
    for (int r = 0; r < row_count; ++r) {
      if (r == k) continue;
      double* const row = rows[r];
      const double factor = row[k];
      if (factor == 0.0) continue;
      const long double f = factor;
      // The update below starts at column k + 1, so this column is cleared here, after factor has
      // been read.
      row[k] = +0.0;
      // An element 5 with factor 2, pivot-row entry 6 and pivot 4 becomes 5 - 12 / 4 = 2.
      for (int j = k + 1; j < col_count; ++j)
        row[j] = static_cast<double>(static_cast<long double>(row[j]) -
                                     (f * pivot_row[j]) / pivot);
    }
  }
  return true;
}

}  // namespace bench
