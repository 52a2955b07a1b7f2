#include "app/fast_real_reader.h"

#include <cstddef>

namespace {

// The digit value of a number of at most 19 digits in all, leading zeros
// included: every value the extended loop builds from them is an integer
// below 10^19 < 2^64, exact in the 64-bit significand, so the integer
// converts to the very same extended value. Eight digits are taken at a
// time while eight remain.
class ShortDigitValue {
 public:
  static constexpr int kMaxDigits = 19;

  const char* Take(const char* p, const char* end) {
    return TakeInStretches(p, end, [this](const char* q, const char* stop) {
      while (stop - q >= 8) {
        uint64_t block;
        if (!EightDigitValueAt(q, block)) break;
        integer_ = integer_ * 100000000 + block;
        count_ += 8;
        q += 8;
      }
      for (; q < stop && IsDigit(*q); ++q) {
        integer_ = integer_ * 10 + DigitValue(*q);
        ++count_;
      }
      return q;
    });
  }
  // Whether the number had few enough digits for Value to hold.
  bool Fits() const { return count_ <= kMaxDigits; }
  Extended Value() const { return ExtendedOfUint64(integer_); }

 private:
  uint64_t integer_ = 0;
  // A field may hold billions of digits.
  std::ptrdiff_t count_ = 0;
};

}  // namespace

ShortSignificandReading ReadShortSignificandSwar(std::string_view field,
                                                 double& value) {
  RealSyntax syntax;
  ShortDigitValue digits;
  if (!ScanReal(field, DecimalSeparator(), syntax, digits))
    return ShortSignificandReading::kNoNumber;
  if (!digits.Fits()) return ShortSignificandReading::kDeclined;
  return FinishReal(digits.Value(), syntax, value)
             ? ShortSignificandReading::kNumber
             : ShortSignificandReading::kNoNumber;
}
