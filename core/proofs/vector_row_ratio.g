# The row's ratio in two parts (core/vector_row.cc, VectorRow): with
# r = RN(1/p), gh = RN(f r) and gl = RN(RN(f - gh p) r), the remainder one
# fused operation, gh + gl is f / p to 2^-100 and |gl| <= 2^-50 |gh|, the
# hypotheses eta and rho of row_update_avx2_window.g and
# row_update_avx512_window.g; and gh alone is f / p to 2^-51, the
# hypothesis e_gh of vector_row_safe_b_large_pivot.g and
# vector_row_safe_b_small_pivot.g.
#
# Units: f and p scaled by powers of two into [1, 2]; the ranges of
# VectorRow (|f| >= 2^-900, |f / p| >= 2^-960) keep the remainder and gl
# normal or zero, so the scaling changes no rounding.
# Fails when: |eta| <= 1b-100 => |eta| <= 1b-102
# Fails when: |gl / gh| <= 1b-50 => |gl / gh| <= 1b-52

@rnd = float<ieee_64, ne>;

f = rnd(f_);
p = rnd(p_);
r = rnd(1 / p);
gh = rnd(f * r);
remainder = f - gh * p;
gl = rnd(rnd(remainder) * r);
G = f / p;
eta = (gh + gl - G) / G;

{ f in [1, 2] /\ p in [1, 2] -> |eta| <= 1b-100 /\ |gl / gh| <= 1b-50 /\ |(gh - G) / G| <= 1b-51 /\ eta in ? /\ gl / gh in ? }

remainder -> -(f * p * (r - 1 / p)) - p * (gh - f * r);
gh + gl - G -> (gl - rnd(remainder) * r) + rnd(remainder) * (r - 1 / p) +
               (rnd(remainder) - remainder) / p;
eta -> (gh + gl - G) * (p / f);
(gh - G) / G -> (1 + (gh - f * r) / (f * r)) * (1 + (r - 1 / p) / (1 / p)) - 1;
gl / gh -> (rnd(remainder) * r / f) * (1 + (gl - rnd(remainder) * r) /
           (rnd(remainder) * r)) / (gh / f);
