# The window of the AVX2 and NEON row updates' certified approximation
# (core/avx2_arithmetic.h, core/row_update_neon.cc, whose signs differ
# and change no magnitude): the approximation of core/vector_row.h with
# its ends below = RN(s + RN(y_low - kWindow win)) and above = RN(s +
# RN(y_low + kWindow win)), win = RN(|qh| 2 + |s|), enclose the x87 value
# D: s + below's low part <= D <= s + above's. The window follows each x87
# rounding's own operand, those of P and Q scaling with qh and that of D
# with s, where candidates/window_follows_max.g (the window first built)
# takes both from max(|qh|, |s|).
#
# The deviation of y = s + y_low from D is Ak qh + Bs s; Gappa bounds
# |Ak| <= 2^-63 (1 + 2^-36.6) (the roundings of P and Q) and |Bs| <=
# 2^-64 (1 + 2^-42) (that of D), and proves the enclosure for kWindow
# down to 2^-64 (1 + 2^-36), not at 2^-64 (1 + 2^-37).
#
# Model as candidates/window_follows_max.g: each rounding x (1 + e), the exact
# transformations cited there. qh and s are written as sign times
# magnitude, qh = sk hk and s = ss hs, in units of the larger magnitude,
# so that each end's distance from D is hk times one coefficient plus hs
# times another, nonnegative when both coefficients are. win >= 2 |qh|
# keeps the window normal where |qh| >= 2^-900, as the safe range of b
# gives (core/proofs/vector_row_safe_b.g).
# Code: core/vector_row.h: kCertifiedWindow = {kWindow};
# Fails when: kWindow = 0x1.0001p-64; => kWindow = 0x1p-64;

kWindow = 0x1.0001p-64;

k = sk * hk;
sg = ss * hs;
qe = k * e_qe;
bgh = k + qe;
# gl = rho gh and gh + gl = (f / p) (1 + eta) (vector_row_ratio.g).
bgl = bgh * rho;
q = (bgh + bgl) / (1 + eta);
ql = (bgl + qe) * (1 + e_ql);
t = sg * e_t;
a = sg + t + k;
Q = q * (1 + e_P) * (1 + e_Q);
D = (a - Q) * (1 + e_D);
y_low = (t - ql) * (1 + e_y);
win = (2 * hk + hs) * (1 + e_win);
lo = (y_low - kWindow * win) * (1 + e_lo);
hi = (y_low + kWindow * win) * (1 + e_hi);

# D - s - y_low = Ak qh + Bs s.
beta = (1 + e_qe) * rho + e_qe;
N = (1 + e_qe) * (1 + rho) * (eta - e_P - e_Q - e_P * e_Q) / (1 + eta);
Ak = N * (1 + e_D) + beta * ((1 + e_ql) * (1 + e_y) - 1 - e_D);
Bs = e_D + e_t * e_D - e_t * e_y;
below_k = sk * Ak + e_lo * sk * beta * (1 + e_ql) * (1 + e_y)
          + 2 * kWindow * (1 + e_win) * (1 + e_lo);
below_s = ss * Bs - e_lo * ss * e_t * (1 + e_y)
          + kWindow * (1 + e_win) * (1 + e_lo);
above_k = - sk * Ak - e_hi * sk * beta * (1 + e_ql) * (1 + e_y)
          + 2 * kWindow * (1 + e_win) * (1 + e_hi);
above_s = - ss * Bs + e_hi * ss * e_t * (1 + e_y)
          + kWindow * (1 + e_win) * (1 + e_hi);

{ hk in [0, 1] /\ hs in [0, 1] /\ sk in [-1, 1] /\ ss in [-1, 1] /\
  |e_qe| <= 1b-53 /\ |rho| <= 1b-50 /\ |eta| <= 1b-100 /\
  |e_ql| <= 1b-53 /\ |e_t| <= 1b-53 /\ |e_y| <= 1b-53 /\
  |e_P| <= 1b-64 /\ |e_Q| <= 1b-64 /\ |e_D| <= 1b-64 /\
  |e_win| <= 1b-53 /\ |e_lo| <= 1b-53 /\ |e_hi| <= 1b-53
  -> D - sg - lo >= 0 /\ sg + hi - D >= 0 /\ Ak in ? /\ Bs in ? }

D - sg - y_low -> k * Ak + sg * Bs;
D - sg - lo -> hk * below_k + hs * below_s;
sg + hi - D -> hk * above_k + hs * above_s;
