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
# in [1, 2] (power-of-two scalings; a bound below the normal range is
# replaced by the floor 2^-1074, below every nonzero b, and then the
# product test decides). The product |f b| is then x = lambda least_product
# or x = mu greatest_product with lambda >= 1 - 2^-51, mu <= 1 + 2^-51.
# This script: |p| >= 1, least_product = kLeastProduct |p|.
# Code: core/row_update.cc: least_product = {kLeastProduct} *
# Code: core/row_update.cc: greatest_product = {kGreatestProduct} *
# Fails when: kLeastProduct = 0x1p-899; => kLeastProduct = 0x1p-900;
# Fails when: kGreatestProduct = 0x1p1019; => kGreatestProduct = 0x1p1020;
# Fails when: lambda in [0x1.5p-1, => lambda in [0x1.fp-2,

kLeastProduct = 0x1p-899;
kGreatestProduct = 0x1p1019;

@rnd = float<ieee_64, ne>;
@rz = float<ieee_64, zr>;

low = lambda * kLeastProduct * p;
high = mu * kGreatestProduct;

{ p in [1, 0x1p1000] /\ lambda in [0x1.5p-1, 0x1p2100] /\
  mu in [0, 0x1.0000000000002p0] /\ |e_q1| <= 1b-52 /\ |e_gh| <= 1b-51 ->
  rz(low) >= 0x1p-900 /\ rz(low) / p * (1 + e_q1) >= 0x1p-900 /\
  rnd(low / p * (1 + e_gh)) >= 0x1p-900 /\
  rz(high) <= 0x1.fffffffffffffp1019 /\
  rz(high) / p * (1 + e_q1) <= 0x1.fffffffffffffp1019 /\
  rnd(high / p * (1 + e_gh)) <= 0x1.fffffffffffffp1019 }

rz(low) / p -> (rz(low) / low) * (lambda * kLeastProduct);
rz(high) / p -> (rz(high) / high) * (mu * kGreatestProduct / p);
low / p -> lambda * kLeastProduct;
high / p -> mu * kGreatestProduct / p;
