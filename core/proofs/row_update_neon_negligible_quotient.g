# The negligible quotients of the NEON row update (core/row_update_neon.cc,
# QuotientBound and NegligibleLanes): the row's bound
# R = RN(RN(RN(kQuotientScale |f|) |r|) (1 + kBoundSlack)), r = RN(1/p), is
# at least kQuotientScale |f / p|; and a lane whose RN(|b| R) lies below
# |a|, |a| in the binade [1, 2), has |Q| < 2^-65, less than half the
# spacing of the 64-bit grid on either side of a, so that D = a (a value
# closer to a grid point than half a spacing rounds to it).
#
# Units: f and p scaled into [1, 2], a into [1, 2). The floors of the code
# (2^-1021 for R, 2^-1000 for |a|) keep each rounding normal or make the
# bound larger. P and Q are rounded by the standard model, 2^-64.
# Code: core/row_update_neon.cc: kQuotientScale = {kQuotientScale};
# Code: core/row_update_neon.cc: kBoundSlack = {kBoundSlack};
# Fails when: kQuotientScale = 0x1p69; => kQuotientScale = 0x1p65;
# Fails when: kBoundSlack = 0x1p-49; => kBoundSlack = 0x1p-52;

kQuotientScale = 0x1p69;
kBoundSlack = 0x1p-49;

@rnd = float<ieee_64, ne>;

f = rnd(f_);
p = rnd(p_);
r = rnd(1 / p);
x1 = rnd(kQuotientScale * f);
x2 = rnd(x1 * r);
x3 = x2 * (1 + kBoundSlack);
R = rnd(x3);
# cover: R against the scaled ratio, at least 1.
cover = R / (kQuotientScale * f / p);
# v = RN(|b| R) <= |a| < 2 and |b| R = v (1 + e_v).
q = v * (1 + e_v) * (f / p) / R;
Q = q * (1 + e_P) * (1 + e_Q);

{ f in [1, 2] /\ p in [1, 2] /\ v in [0, 2] /\ |e_v| <= 1b-53 /\
  |e_P| <= 1b-64 /\ |e_Q| <= 1b-64
  -> cover >= 1 /\ |Q| <= 0x1.fffffffffffffp-66 /\ cover in ? }

cover -> (1 + (R - x3) / x3) * (1 + (x2 - x1 * r) / (x1 * r)) *
         (1 + (x1 - kQuotientScale * f) / (kQuotientScale * f)) *
         (1 + (r - 1 / p) / (1 / p)) * (1 + kBoundSlack);
q -> v * (1 + e_v) / (kQuotientScale * cover);
