// The other byte order than this processor's, and bytes as a processor of
// that order would hold them, for the tests that run code templated over
// the order of the processor's loads (LoadLittleEndian64) both ways here.
#ifndef CALC_MATRIX_TESTS_UNIT_OTHER_BYTE_ORDER_H_
#define CALC_MATRIX_TESTS_UNIT_OTHER_BYTE_ORDER_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>

constexpr std::endian kOtherOrder = std::endian::native == std::endian::little
                                        ? std::endian::big
                                        : std::endian::little;

// The bytes a processor of the other byte order holds where this one holds
// `bytes`, as far as loads of eight bytes can tell: on this processor, a
// load of every eight reversed gives the word that one's load of `bytes`
// gives.
inline std::string EveryEightReversed(std::string bytes) {
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8)
    std::reverse(bytes.begin() + at, bytes.begin() + at + 8);
  return bytes;
}

#endif  // CALC_MATRIX_TESTS_UNIT_OTHER_BYTE_ORDER_H_
