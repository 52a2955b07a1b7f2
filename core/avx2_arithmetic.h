// The element arithmetic of the AVX2 updates, four lanes at a time, bit for
// bit equal to the x87 expression in row_update.h where it settles a lane:
// the certified approximation of vector_row.h with its window, and the
// test of b's safe range. Shared by the row update
// (core/row_update_avx2.cc) and the panel update
// (core/panel_update_avx2.cc), and included by those alone: every function
// here is compiled for AVX2 and FMA (CALC_MATRIX_AVX2), and inline.
//
// Each lane is one element update with the constants RowConstants holds
// for it: the row update gives all four lanes those of one row, the panel
// update each lane those of its own row. The proofs named below are about
// one element, so they hold lane by lane wherever each lane's own
// preconditions (VectorRow's) hold.
//
// The range of b: a lane is certified
// only when its b is safe in VectorRow's range, which bounds |f b| as the
// AVX-512 update's products need and so keeps |qh| within [2^-900, 2^1020)
// too (core/proofs/vector_row_safe_b.g).
//
// Arithmetic mode. The vector operations round as MXCSR says, and the
// program keeps MXCSR in its start-up mode (runtime/fpu_mode.h): round to
// nearest, no flush to zero, denormal operands as they are, every
// exception masked. The flags the operations set are never read: a SIMD
// floating-point trap needs an unmasked exception. The build forbids the
// contraction and reassociation of floating-point operations, so each
// intrinsic is the one instruction it names.
#ifndef CALC_MATRIX_CORE_AVX2_ARITHMETIC_H_
#define CALC_MATRIX_CORE_AVX2_ARITHMETIC_H_

#include <immintrin.h>

#include "core/vector_row.h"

#define CALC_MATRIX_AVX2 __attribute__((target("avx2,fma")))

// In each including file's own unnamed namespace, as its callers are.
namespace {

// What one row's update shares among its blocks.
struct RowConstants {
  __m256d minus_ratio_high, minus_ratio_low;
  // The bits of the least and the greatest safe magnitude of b.
  __m256i b_low, b_high;
};

CALC_MATRIX_AVX2 inline __m256i Bits(__m256d x) {
  return _mm256_castpd_si256(x);
}

// The approximation's result, and in `settled` one bit per lane (lane i at
// bit i) for the lanes proven to give the x87 result. With kEveryBSafe,
// every b is known to be safe.
template <bool kEveryBSafe>
CALC_MATRIX_AVX2 inline __m256d Approximation(__m256d a, __m256d b,
                                              const RowConstants& row,
                                              int& settled) {
  const __m256d minus_qh = _mm256_mul_pd(b, row.minus_ratio_high);
  const __m256d minus_qe = _mm256_fmsub_pd(b, row.minus_ratio_high, minus_qh);
  const __m256d minus_ql = _mm256_fmadd_pd(b, row.minus_ratio_low, minus_qe);
  const __m256d s = _mm256_add_pd(a, minus_qh);
  const __m256d qh_part = _mm256_sub_pd(s, a);
  const __m256d a_part = _mm256_sub_pd(s, qh_part);
  const __m256d t =
      _mm256_add_pd(_mm256_sub_pd(a, a_part), _mm256_sub_pd(minus_qh, qh_part));
  const __m256d y_low = _mm256_add_pd(t, minus_ql);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d win =
      _mm256_fmadd_pd(_mm256_andnot_pd(sign, minus_qh), _mm256_set1_pd(2.0),
                      _mm256_andnot_pd(sign, s));
  const __m256d window = _mm256_set1_pd(kCertifiedWindow);
  const __m256d below = _mm256_add_pd(s, _mm256_fnmadd_pd(win, window, y_low));
  const __m256d above = _mm256_add_pd(s, _mm256_fmadd_pd(win, window, y_low));
  __m256i ok = Bits(_mm256_cmp_pd(_mm256_sub_pd(above, below),
                                  _mm256_setzero_pd(), _CMP_EQ_OQ));
  if constexpr (kEveryBSafe) {
    settled = _mm256_movemask_pd(_mm256_castsi256_pd(ok));
    return below;
  }
  const __m256i b_magnitude = Bits(_mm256_andnot_pd(sign, b));
  const __m256i unsafe_b =
      _mm256_or_si256(_mm256_cmpgt_epi64(row.b_low, b_magnitude),
                      _mm256_cmpgt_epi64(b_magnitude, row.b_high));
  const __m256d zero_b = _mm256_cmp_pd(b, _mm256_setzero_pd(), _CMP_EQ_OQ);
  ok = _mm256_or_si256(_mm256_andnot_si256(unsafe_b, ok), Bits(zero_b));
  settled = _mm256_movemask_pd(_mm256_castsi256_pd(ok));
  return _mm256_blendv_pd(below, s, zero_b);
}

}  // namespace

#endif  // CALC_MATRIX_CORE_AVX2_ARITHMETIC_H_
