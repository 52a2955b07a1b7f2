#include "core/Matrix.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/fpu_mode.h"
#include "runtime/message_format.h"
#include "runtime/signal_traps.h"

namespace {

// "成分[%d,%d]は行列の範囲外です." in EUC-JP.
constexpr char kMatrixRangeText[] =
    "\xC0\xAE\xCA\xAC[%d,%d]\xA4\xCF\xB9\xD4\xCE\xF3\xA4\xCE\xC8\xCF\xB0\xCF"
    "\xB3\xB0\xA4\xC7\xA4\xB9.";

// "成分[%d]はベクトルの範囲外です." in EUC-JP.
constexpr char kVectorRangeText[] =
    "\xC0\xAE\xCA\xAC[%d]\xA4\xCF\xA5\xD9\xA5\xAF\xA5\xC8\xA5\xEB\xA4\xCE\xC8"
    "\xCF\xB0\xCF\xB3\xB0\xA4\xC7\xA4\xB9.";

int32_t AtLeastOne(int32_t count) { return count < 1 ? 1 : count; }

}  // namespace

TMatrix::TMatrix(int32_t rows, int32_t cols)
    : FData(AtLeastOne(rows), AtLeastOne(cols)),
      FRows(AtLeastOne(rows)),
      FCols(AtLeastOne(cols)) {}

void TMatrix::RaiseRangeError(int32_t row, int32_t col) {
  Raise(ERangeError(FormatMessage(kMatrixRangeText, {row, col})));
}

TVector::TVector(int32_t size)
    : FData(AtLeastOne(size), sizeof(double)), FSize(AtLeastOne(size)) {}

void TVector::SetElement(int32_t index, double value) {
  if (index < 0 || index >= FSize)
    Raise(ERangeError(FormatMessage(kVectorRangeText, {index})));
  FData[index] = value;
}

double TVector::GetElement(int32_t index) const {
  if (index < 0 || index >= FSize)
    Raise(ERangeError(FormatMessage(kVectorRangeText, {index})));
  return FData[index];
}

TSimultaneousEquations::TSimultaneousEquations(int32_t n)
    : FCount(AtLeastOne(n)) {
  // The matrix first, then the vector. Should the vector fail, the member
  // FMatrix releases the matrix as the error passes on.
  FMatrix = std::make_unique<TMatrix>(FCount, FCount);
  FVector = std::make_unique<TVector>(FCount);
}

TSimultaneousEquations::~TSimultaneousEquations() {
  FMatrix.reset();
  FVector.reset();
}

std::unique_ptr<TVector> TSimultaneousEquations::Solve() const {
  const int32_t n = FCount;
  // The augmented working matrix [FMatrix | FVector]; released on every path.
  TMatrix a(n, n + 1);
  for (int32_t i = 0; i < n; ++i) {
    std::memcpy(a.FData[i], FMatrix->FData[i], sizeof(double) * n);
    a.FData[i][n] = FVector->FData[i];
  }
  if (!Eliminate(a)) return nullptr;

  auto x = std::make_unique<TVector>(n);
  for (int32_t i = 0; i < n; ++i) {
    // Quotient in extended precision, rounded once at the store.
    const double value = static_cast<double>(
        static_cast<long double>(a.FData[i][n]) / a.FData[i][i]);
    if (std::isinf(value)) [[unlikely]]
      RaiseSignalKind(ErrorKind::kOverflow, SIGFPE, CodeAddress());
    x->FData[i] = value;
  }
  return x;
}

bool Eliminate(TMatrix& matrix) {
  return EliminateWith(matrix, FastestRowUpdate());
}

bool EliminateWith(TMatrix& matrix, RowUpdate update_row) {
  const int32_t row_count = matrix.FRows;
  const int32_t col_count = matrix.FCols;
  // The table itself stays put; only the pointers in it are exchanged.
  double* const* rows = matrix.FData.rows();
  // Only overflows of this elimination's own stores may count.
  ClearFpuFlags();

  for (int32_t k = 0; k < row_count; ++k) {
    // Partial pivoting: the uppermost row of greatest magnitude in column k.
    int32_t pivot_index = k;
    double best = std::fabs(rows[k][k]);
    for (int32_t r = k + 1; r < row_count; ++r) {
      const double magnitude = std::fabs(rows[r][k]);
      if (magnitude > best) {
        best = magnitude;
        pivot_index = r;
      }
    }
    if (best == 0.0) return false;
    if (pivot_index != k) matrix.FData.SwapRows(k, pivot_index);

    const double* const pivot_row = rows[k];
    const PivotStep step(pivot_row[k], pivot_row + k + 1, col_count - k - 1);
    for (int32_t r = 0; r < row_count; ++r) {
      // An interrupt is raised between rows: one check per row of col_count
      // element updates costs nothing measurable, and a large system still
      // answers within a row's work.
      CheckPendingSignal();
      if (r == k) continue;
      double* const row = rows[r];
      const double factor = row[k];
      if (factor == 0.0) continue;
      row[k] = +0.0;
      // The hot loop: the product, quotient and difference each rounded in
      // extended precision, the result rounded to double at the store.
      update_row(row + k + 1, pivot_row + k + 1, col_count - k - 1, factor,
                 step);
    }
    // A store beyond the double range is an overflow. The flag is tested
    // once per pivot step rather than at every store: the step's rows read
    // nothing but the pivot row and themselves, and the working matrix is
    // discarded with the error, so raising here is the same as at the store.
    if (FpuOverflowFlagSet()) [[unlikely]]
      RaiseSignalKind(ErrorKind::kOverflow, SIGFPE, CodeAddress());
  }
  return true;
}
