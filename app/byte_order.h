// Words loaded from bytes in a fixed order, whatever the processor's own,
// for the code that tests or sums eight bytes at a time in one integer.
#ifndef CALC_MATRIX_APP_BYTE_ORDER_H_
#define CALC_MATRIX_APP_BYTE_ORDER_H_

#include <bit>
#include <cstdint>
#include <cstring>

// The eight bytes at p as a 64-bit word whose lowest byte is p[0] and
// highest p[7], on little- and big-endian processors alike.
// `kProcessorOrder` is the order of the processor's own loads; the tests
// give the other one, to read on this processor as a processor of that
// order reads, from bytes whose every eight are reversed.
template <std::endian kProcessorOrder = std::endian::native>
inline uint64_t LoadLittleEndian64(const char* p) {
  static_assert(kProcessorOrder == std::endian::little ||
                    kProcessorOrder == std::endian::big,
                "a processor of mixed byte order");
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (kProcessorOrder == std::endian::big)
    word = __builtin_bswap64(word);
  return word;
}

#endif  // CALC_MATRIX_APP_BYTE_ORDER_H_
