#include "core/Matrix.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/extended.h"
#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/message_format.h"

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

void TMatrix::RaiseIndexError(int32_t row, int32_t col) {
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
    const double value =
        ToDouble(ExtendedOf(a.FData[i][n]) / ExtendedOf(a.FData[i][i]));
    if (std::isinf(value)) [[unlikely]]
      RaiseFloatOverflow();
    x->FData[i] = value;
  }
  return x;
}
