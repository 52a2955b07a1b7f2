# The certified approximation of the AVX-512 row update
# (core/avx512_arithmetic.h, Approximation): the x87 value D and both ends
# of the window, sized from g, the operand of greater magnitude of a and
# -qh, lie so that s + lo <= D <= s + hi.
#
# Units: |g| = 1, so |a| <= 1 and |qh| <= 1 (a power-of-two scaling of a
# and b scales every value exactly; the ranges keep them all normal). Each
# rounding is the standard model x (1 + e): |e| <= 2^-53 to double, 2^-64
# to the 64-bit significand, exact for a zero or a sum that is subnormal.
# Cited exact transformations: qe = b gh - qh by FMA; (s, t) the fast
# two-sum of g and the lesser operand, t = (a - qh) - s exactly.
# Code: core/avx512_arithmetic.h: kWindow = {kWindow};
# Fails when: kWindow = 0x1.04p-62; => kWindow = 0x1p-62;

kWindow = 0x1.04p-62;

qe = k * e_qe;
bgh = k + qe;
# gl = rho gh and gh + gl = (f / p) (1 + eta) (vector_row_ratio.g).
bgl = bgh * rho;
q = (bgh + bgl) / (1 + eta);
ql = (bgl + qe) * (1 + e_ql);
s = (a - k) * (1 + e_s);
t = (a - k) - s;
Q = q * (1 + e_P) * (1 + e_Q);
D = (a - Q) * (1 + e_D);
y_low = (t - ql) * (1 + e_y);
lo = (y_low - kWindow) * (1 + e_lo);
hi = (y_low + kWindow) * (1 + e_hi);

deviation = D - s - y_low;
near = (k + ql) - Q;

{ k in [-1, 1] /\ a in [-1, 1] /\ |e_qe| <= 1b-53 /\ |rho| <= 1b-50 /\
  |eta| <= 1b-100 /\ |e_ql| <= 1b-53 /\ |e_s| <= 1b-53 /\ |e_y| <= 1b-53 /\
  |e_P| <= 1b-64 /\ |e_Q| <= 1b-64 /\ |e_D| <= 1b-64 /\ |e_lo| <= 1b-53 /\
  |e_hi| <= 1b-53
  -> D - s - lo >= 0 /\ s + hi - D >= 0 /\ deviation in ? }

near -> q * (eta - e_P - e_Q - e_P * e_Q) + (bgl + qe) * e_ql;
deviation -> near + e_D * (a - Q) - e_y * (t - ql);
t -> -(a - k) * e_s;
a - Q -> a - k + near - ql;
D - s - lo -> deviation + kWindow - e_lo * (y_low - kWindow);
s + hi - D -> kWindow + e_hi * (y_low + kWindow) - deviation;
