# The safe range of b of the x86-64 vector row updates (core/row_update.cc,
# PivotStep; core/vector_row.cc, VectorRow): a product f b whose magnitude
# passes the tests against least_product = kLeastProduct max(1, |p|) and
# greatest_product = kGreatestProduct min(1, |p|) keeps ph = RZ(f b), the
# quotient q1 (within 2^-52 of ph / p relative, row_update_avx512_exact_quotient.g) and
# the approximation's qh = RN(b gh) (within 2^-51 of f b / p relative,
# vector_row_ratio.g) within [2^-900, 2^1020).
#
# The tests: |b| >= b_low = RN(least_product RN(1/|f|)) and |b| <= b_high =
# RN(greatest_product RN(1/|f|)), for each b; or, for every b of the pivot
# row at once, RN(least_magnitude |f|) >= least_product and
# RN(greatest_magnitude |f|) <= greatest_product. Either leaves |f b| within
# a factor 1 -+ 2^-51 of the bound, shown in units where f and the bound lie
# in [1, 2] (power-of-two scalings), except where b_low is subnormal: there
# it is within a factor 2/3 (its floor 2^-1074 lies above a b_low that
# underflows to zero). The product |f b| is then x = lambda least_product
# or x = mu greatest_product with lambda >= 0.65625, mu <= 1 + 2^-51.

# This script: the tests' factor 1 -+ 2^-51; vector_row_safe_b_large_pivot.g
# and vector_row_safe_b_small_pivot.g: the ranges from it.
# Fails when: per_b in [0x1.ffffffffffffcp-1 => per_b in [0x1.fffffffffffffp-1
# Fails when: >= 0x1.5p-1) => >= 0x1.6p-1)

@rnd = float<ieee_64, ne>;

inverse = rnd(1 / fu);
per_b = rnd(bound * inverse) * fu / bound;
whole_row = (bound * fu) / rnd(bound * fu);

{ fu in [1, 2] /\ bound in [1, 2] /\ |e_inverse| <= 1b-53 ->
  (low in [0x1p-1074, 0x1p-1022] ->
   rnd(low) / low * (1 + e_inverse) >= 0x1.5p-1) /\
  per_b in [0x1.ffffffffffffcp-1, 0x1.0000000000002p0] /\
  whole_row in [0x1.ffffffffffffcp-1, 0x1.0000000000002p0] }

per_b -> (1 + (rnd(bound * inverse) - bound * inverse) / (bound * inverse)) *
         (1 + (inverse - 1 / fu) / (1 / fu));
whole_row -> 1 / (1 + (rnd(bound * fu) - bound * fu) / (bound * fu));
$ low in (0x1p-1073, 0x1p-1072, 0x1p-1071, 0x1p-1070);
