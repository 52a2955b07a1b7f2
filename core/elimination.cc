#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/Matrix.h"
#include "core/elimination_internal.h"
#include "core/row_table.h"
#include "core/zeroed_block.h"
#include "runtime/error_kinds.h"
#include "runtime/signal_traps.h"

int32_t EliminationBlockSteps(int32_t rows, int32_t cols) {
  // Blocks of steps pay for their shorter panel rows (taken by the x87
  // unit when this was measured; the vector panel updates now take them
  // at less than half its cost) by bringing each row from memory once for
  // several updates, which counts only where the rows no longer stay in
  // the caches. Measured with each row update on systems of 300 to 2000
  // unknowns: one step at a time was best up to 1 MiB of elements, blocks
  // of 8 steps were as good as any up to 4 MiB, and blocks of 16 (with the
  // next row fetched ahead) beyond, by 1 to 10 % over blocks of 4; the
  // scalar loop hardly cares.
  const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(rows) *
                            static_cast<std::size_t>(cols);
  return bytes > (std::size_t{4} << 20)   ? 16
         : bytes > (std::size_t{1} << 20) ? 8
                                          : 1;
}

bool Eliminate(TMatrix& matrix) {
  return EliminateWith(matrix, FastestRowUpdates(),
                       EliminationBlockSteps(matrix.FRows, matrix.FCols));
}

namespace {

// The matrix being eliminated.
struct WorkingMatrix {
  RowTable& table;
  int32_t row_count;
  int32_t col_count;
};

// What a block of pivot steps keeps between its passes: per row the factor
// of each step (rows exchanged by a step exchange their factors too), per
// step its pivot and the pivot row's part to the right of the block as it
// stood at that step, and the survey of that part.
class BlockRecord {
 public:
  BlockRecord(int32_t row_count, int32_t col_count, int32_t block_steps)
      : block_steps_(block_steps),
        col_count_(col_count),
        factors_(row_count * block_steps, sizeof(double)),
        pivots_(block_steps, sizeof(double)),
        parts_(block_steps * col_count, sizeof(double)),
        steps_(block_steps, sizeof(PivotStep)) {}

  double& factor(int32_t row, int32_t step) const {
    return factors_[static_cast<std::size_t>(row) * block_steps_ + step];
  }
  void SwapFactors(int32_t row, int32_t other, int32_t steps) const {
    for (int32_t i = 0; i < steps; ++i)
      std::swap(factor(row, i), factor(other, i));
  }
  double& pivot(int32_t step) const { return pivots_[step]; }
  double* part(int32_t step) const {
    return &parts_[static_cast<std::size_t>(step) * col_count_];
  }
  PivotStep& step(int32_t step) const { return steps_[step]; }

 private:
  int32_t block_steps_;
  int32_t col_count_;
  ZeroedBlock<double> factors_;
  ZeroedBlock<double> pivots_;
  ZeroedBlock<double> parts_;
  ZeroedBlock<PivotStep> steps_;
};

// A block's panel, columns first .. first + width - 1 of every row, held
// column by column while the block's steps run on it: each step's pivot
// search then reads one contiguous column, and the panel update takes
// eight rows of a column at a time. The columns are a multiple of eight
// rows apart, each starting a cache line (a ZeroedBlock's storage does).
class PanelColumns {
 public:
  PanelColumns() = default;
  PanelColumns(int32_t row_count, int32_t block_steps)
      : row_count_(row_count),
        stride_((row_count + 7) / 8 * 8),
        elements_(stride_ * block_steps, sizeof(double)) {}

  int32_t stride() const { return stride_; }
  double* column(int32_t index) const {
    return &elements_[static_cast<std::size_t>(index) * stride_];
  }

  // Copies the columns in from the rows, or back out to them.
  void Load(double* const* rows, int32_t first, int32_t width) const {
    for (int32_t r = 0; r < row_count_; ++r)
      for (int32_t c = 0; c < width; ++c) column(c)[r] = rows[r][first + c];
  }
  void Store(double* const* rows, int32_t first, int32_t width) const {
    for (int32_t r = 0; r < row_count_; ++r)
      for (int32_t c = 0; c < width; ++c) rows[r][first + c] = column(c)[r];
  }
  void SwapRows(int32_t row, int32_t other, int32_t width) const {
    for (int32_t c = 0; c < width; ++c)
      std::swap(column(c)[row], column(c)[other]);
  }

 private:
  int32_t row_count_ = 0;
  int32_t stride_ = 0;
  ZeroedBlock<double> elements_;
};

// Partial pivoting at step k: the uppermost row from k on of greatest
// magnitude in the step's column, element(r) being row r's element there,
// and that magnitude in `best`; a NaN is never the greater, so a NaN at
// row k stays the pivot. The rows are searched as four interleaved
// sequences, each keeping the first row of its greatest magnitude, so that
// the comparisons do not wait on each other; of their results the
// greatest wins, the uppermost among equals, which is the single search's.
template <class ColumnElement>
int32_t PivotIndex(int32_t k, int32_t row_count, ColumnElement element,
                   double& best) {
  constexpr int kSequences = 4;
  double greatest[kSequences] = {std::fabs(element(k)), -1.0, -1.0, -1.0};
  int32_t index[kSequences] = {k, k, k, k};
  int32_t r = k + 1;
  for (; r + kSequences <= row_count; r += kSequences) {
    for (int s = 0; s < kSequences; ++s) {
      const double magnitude = std::fabs(element(r + s));
      if (magnitude > greatest[s]) {
        greatest[s] = magnitude;
        index[s] = r + s;
      }
    }
  }
  for (int s = 0; r < row_count; ++r, ++s) {
    const double magnitude = std::fabs(element(r));
    if (magnitude > greatest[s]) {
      greatest[s] = magnitude;
      index[s] = r;
    }
  }
  best = greatest[0];
  int32_t pivot_index = index[0];
  for (int s = 1; s < kSequences; ++s) {
    if (greatest[s] > best || (greatest[s] == best && index[s] < pivot_index)) {
      best = greatest[s];
      pivot_index = index[s];
    }
  }
  return pivot_index;
}

// Steps first .. end - 1 on the panel, columns first .. end - 1: the pivot
// search, the exchange of rows, each row's factor and the update of its
// panel columns. Returns the first step that finds no nonzero pivot, or end.
int32_t EliminatePanel(const WorkingMatrix& matrix, int32_t first, int32_t end,
                       RowUpdate update_row, BlockRecord& record) {
  const int32_t row_count = matrix.row_count;
  double* const* rows = matrix.table.rows();
  for (int32_t k = first; k < end; ++k) {
    double best;
    const int32_t pivot_index = PivotIndex(
        k, row_count, [&](int32_t r) { return rows[r][k]; }, best);
    if (best == 0.0) return k;
    if (pivot_index != k) {
      matrix.table.SwapRows(k, pivot_index);
      record.SwapFactors(k, pivot_index, k - first);
    }

    const double* const pivot_row = rows[k];
    record.pivot(k - first) = pivot_row[k];
    const int32_t count = end - k - 1;
    const PivotStep step(pivot_row[k], pivot_row + k + 1, count);
    for (int32_t r = 0; r < row_count; ++r) {
      // An interrupt is raised between rows, here and in the later pass
      // (between pairs of rows there): a large system still answers within
      // two rows' work.
      CheckPendingSignal();
      if (r == k) continue;
      double* const row = rows[r];
      const double factor = row[k];
      record.factor(r, k - first) = factor;
      if (factor == 0.0) continue;
      row[k] = +0.0;
      if (count > 0)
        update_row(row + k + 1, pivot_row + k + 1, count, factor, step);
    }
  }
  return end;
}

// EliminatePanel on the panel copied into `panel`, its element updates by
// `update_panel`, and copied back once at the end.
int32_t EliminatePanelColumns(const WorkingMatrix& matrix, int32_t first,
                              int32_t end, PanelUpdate update_panel,
                              const PanelColumns& panel, BlockRecord& record) {
  const int32_t row_count = matrix.row_count;
  const int32_t width = end - first;
  double* const* rows = matrix.table.rows();
  panel.Load(rows, first, width);
  // Each call takes a slice of this many rows of every column; an interrupt
  // is raised between them, within a few tens of microseconds.
  constexpr int32_t kSliceRows = 2048;
  int32_t k = first;
  for (; k < end; ++k) {
    const int32_t i = k - first;
    double* const column = panel.column(i);
    double best;
    const int32_t pivot_index = PivotIndex(
        k, row_count, [&](int32_t r) { return column[r]; }, best);
    if (best == 0.0) break;
    if (pivot_index != k) {
      matrix.table.SwapRows(k, pivot_index);
      panel.SwapRows(k, pivot_index, width);
      record.SwapFactors(k, pivot_index, i);
    }
    record.pivot(i) = column[k];
    for (int32_t r = 0; r < row_count; ++r)
      if (r != k) record.factor(r, i) = column[r];
    for (int32_t begin = 0; begin < row_count; begin += kSliceRows) {
      CheckPendingSignal();
      update_panel(column, panel.stride(), width - i - 1, begin,
                   std::min(begin + kSliceRows, row_count), k);
    }
  }
  panel.Store(rows, first, width);
  return k;
}

// Steps first .. done - 1 on the columns from `right` on, every row taking
// all of them in one visit. The pivot rows go first, in step order: each
// one's part, as it stands when its own step comes, is kept for the other
// rows, since later steps of the block change it. The other rows go two at
// a time where the update has that form: each row still takes the block's
// steps in order, and no row reads another.
void UpdateRightPart(const WorkingMatrix& matrix, int32_t first, int32_t done,
                     int32_t right, const RowUpdates& updates,
                     BlockRecord& record) {
  const RowUpdate update_row = updates.one;
  const int32_t width = matrix.col_count - right;
  if (width <= 0) return;
  double* const* rows = matrix.table.rows();
  for (int32_t k = first; k < done; ++k) {
    const int32_t i = k - first;
    double* const part = record.part(i);
    std::memcpy(part, rows[k] + right, sizeof(double) * width);
    record.step(i) = PivotStep(record.pivot(i), part, width);
    for (int32_t j = first; j < done; ++j) {
      const double factor = record.factor(j, i);
      if (j == k || factor == 0.0) continue;
      CheckPendingSignal();
      update_row(rows[j] + right, part, width, factor, record.step(i));
    }
  }
  // With many steps to a visit, a row in memory is fetched a slice per step
  // while the visit before it is being updated, so that no visit starts by
  // waiting for its rows. With few, the slices come too close together.
  constexpr int32_t kFewestStepsToFetchAhead = 16;
  const int32_t steps = done - first;
  const int32_t lines = (width + 7) / 8;
  const bool fetch_ahead = steps >= kFewestStepsToFetchAhead;
  // Step i fetches the lines from slice_end(i - 1) to slice_end(i). The
  // bound is computed once per step: in the loop's condition the compiler
  // keeps it as an integer division per line.
  auto slice_end = [&](int32_t i) { return lines * (i + 1) / steps; };
  auto fetch_lines = [&](int32_t r, int32_t begin, int32_t end) {
    if (r >= matrix.row_count) return;
    const double* const ahead = rows[r] + right;
    for (int32_t l = begin; l < end; ++l)
      __builtin_prefetch(ahead + 8 * l, 1, 3);
  };
  // The rows other than the block's pivot rows, in order.
  auto other_row = [&](int32_t index) {
    return index < first ? index : index - first + done;
  };
  const int32_t others = matrix.row_count - (done - first);
  auto update_through_block = [&](int32_t index) {
    CheckPendingSignal();
    const int32_t r = other_row(index);
    const int32_t next = other_row(index + 1);
    double* const row = rows[r] + right;
    for (int32_t i = 0, line = 0; i < steps; ++i) {
      if (fetch_ahead) {
        const int32_t end = slice_end(i);
        fetch_lines(next, line, end);
        line = end;
      }
      const double factor = record.factor(r, i);
      if (factor != 0.0)
        update_row(row, record.part(i), width, factor, record.step(i));
    }
  };
  auto update_pair_through_block = [&](int32_t index) {
    CheckPendingSignal();
    const int32_t r0 = other_row(index), r1 = other_row(index + 1);
    const int32_t next0 = other_row(index + 2), next1 = other_row(index + 3);
    double* const row0 = rows[r0] + right;
    double* const row1 = rows[r1] + right;
    for (int32_t i = 0, line = 0; i < steps; ++i) {
      if (fetch_ahead) {
        const int32_t end = slice_end(i);
        fetch_lines(next0, line, end);
        fetch_lines(next1, line, end);
        line = end;
      }
      const double factor0 = record.factor(r0, i);
      const double factor1 = record.factor(r1, i);
      if (factor0 != 0.0 && factor1 != 0.0) {
        updates.two(row0, row1, record.part(i), width, factor0, factor1,
                    record.step(i));
        continue;
      }
      if (factor0 != 0.0)
        update_row(row0, record.part(i), width, factor0, record.step(i));
      if (factor1 != 0.0)
        update_row(row1, record.part(i), width, factor1, record.step(i));
    }
  };
  int32_t index = 0;
  if (updates.two != nullptr)
    for (; index + 1 < others; index += 2) update_pair_through_block(index);
  for (; index < others; ++index) update_through_block(index);
}

}  // namespace

bool EliminateWith(TMatrix& target, const RowUpdates& updates,
                   int32_t block_steps) {
  const int32_t row_count = target.FRows;
  const WorkingMatrix matrix{target.FData, row_count, target.FCols};
  const int32_t steps = std::clamp(block_steps, 1, row_count);
  BlockRecord record(row_count, target.FCols, steps);
  // Blocks of several steps take their panel column by column where the
  // update has a form for that.
  const bool panel_in_columns = updates.panel != nullptr && steps > 1;
  const PanelColumns panel =
      panel_in_columns ? PanelColumns(row_count, steps) : PanelColumns();
  // Only overflows of this elimination's own stores may count.
  ClearExtendedFlags();

  for (int32_t first = 0; first < row_count; first += steps) {
    const int32_t end = std::min(first + steps, row_count);
    const int32_t done =
        panel_in_columns
            ? EliminatePanelColumns(matrix, first, end, updates.panel, panel,
                                    record)
            : EliminatePanel(matrix, first, end, updates.one, record);
    // A step that finds no pivot ends the elimination only once the steps
    // before it are complete, so that an overflow they store is reported
    // as it would be one step at a time.
    UpdateRightPart(matrix, first, done, end, updates, record);
    // A store beyond the double range is an overflow. The flag is tested
    // once per block rather than at every store: the block's updates read
    // nothing but the matrix, and the working matrix is discarded with the
    // error, so raising here is the same as at the store.
    if (ExtendedOverflowFlagSet()) [[unlikely]]
      RaiseFloatOverflow();
    if (done < end) return false;
  }
  return true;
}
