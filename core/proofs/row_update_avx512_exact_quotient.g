# The quotient of ExactBlock (core/avx512_arithmetic.h): q1, the quotient's
# high part, lies within one ulp of ph / p, so that e2 = ph - q1 p is exact
# by FMA (a cited lemma), and within 2^-52 of it relative (the hypothesis
# e_q1 of vector_row_safe_b_large_pivot.g and
# vector_row_safe_b_small_pivot.g); and the low part `low` lies so close to
# L = (e2 + pl') / p that rounding it to the 64-bit grid gives RN64(P / p)
# unless it lies within kNearThreshold of the grid point's distance to a
# midpoint, where ExactBlock decides the side exactly.
#
# Units: q1 in the binade [1, 2), so ulp(q1) = 2^-52, the 64-bit grid has
# spacing 2^-63 and its midpoints lie 2^-64 from it; p scaled into [1, 2].
# The safe ranges keep every value normal, so the scaling changes no
# rounding. pl' = pl rounded to ph's 64-bit grid, |pl'| <= ulp(ph) <=
# 2^-52 |ph| since ph = RZ(f b) and pl = f b - ph.
# Code: core/avx512_arithmetic.h: kNearThreshold = {kNearThreshold};
# Fails when: kNearThreshold = 0x1.fffffffffp-65; => kNearThreshold = 0x1.fffffffff8p-65;

kNearThreshold = 0x1.fffffffffp-65;

@rnd = float<ieee_64, ne>;

p = rnd(p_);
ph = rnd(ph_);
r = rnd(1 / p);
q0 = rnd(ph * r);
q1 = rnd(q0 + rnd(ph - q0 * p) * r);
e2 = ph - q1 * p;
pl = ph * e_pl;
L = (e2 + pl) / p;
low = rnd(rnd(e2 + pl) * r);

{ p in [1, 2] /\ ph / p in [0x1.fffffffffffffp-1, 0x1.fffffffffffffp0] /\
  |e_pl| <= 1b-52
  -> |q1 - ph / p| <= 0x1.0000000000004p-53 /\ |(q1 - ph / p) / (ph / p)| <= 1b-52 /\
     |low - L| + kNearThreshold <= 1b-64 /\ low - L in ? }

q0 + rnd(ph - q0 * p) * r -> ph / p + ((q0 + rnd(ph - q0 * p) * r) - ph / p);
q0 + rnd(ph - q0 * p) * r - ph / p ->
  (rnd(ph - q0 * p) - (ph - q0 * p)) * r + (ph - q0 * p) * (r - 1 / p);
q1 - ph / p -> (q1 - (q0 + rnd(ph - q0 * p) * r)) +
               (rnd(ph - q0 * p) - (ph - q0 * p)) * r +
               (ph - q0 * p) * (r - 1 / p);
ph - q0 * p -> -(p * (q0 - ph * r)) - ph * p * (r - 1 / p);
low - L -> (low - rnd(e2 + pl) * r) + (rnd(e2 + pl) - (e2 + pl)) * r +
           (e2 + pl) * (r - 1 / p);
e2 -> -(p * (q1 - ph / p));
e2 + pl -> p * L;
L -> -(q1 - ph / p) + (ph / p) * e_pl;
