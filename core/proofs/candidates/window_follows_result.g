# Candidate: a certified approximation whose window follows the result
# alone: half-width kWindow |s|, its ends below = RN(s + RN(y_low -
# kWindow s)) and above = RN(s + RN(y_low + kWindow s)) (a negative s only
# exchanges them), in place of the window first built, 3.125 * 2^-64
# max(|qh|, |s|) (window_follows_max.g).
#
# Operations per vector: AVX2 17 against 20 (no magnitudes, no max);
# AVX-512 15 as today, since the exact sum gives g at no cost.
#
# Best bound: none. Refused for every window, and shown here at
# kWindow = 2^-52, the result's whole spacing (a wider window would leave
# every lane): where a - qh cancels, P's and Q's roundings, up to 2^-64 |qh|
# each, do not shrink with s. With a = qh (1 + 2^-40) in one binade, s is
# 2^-40 qh exactly, and D can lie 2^-63 |qh| = 2^-23 |s| from y. The
# coefficient of hk below, which carries no window, has either sign. Not
# kept.
#
# Model as ../row_update_avx2_window.g, with the window's part
# on |qh|, kQuotientWindow, zero; 2^-63 (1 + 2^-16) there proves it, which
# shows that nothing else is missing.
# Result: refuted
# Holds when: kQuotientWindow = 0; => kQuotientWindow = 0x1.0001p-63;

kWindow = 0x1p-52;
kQuotientWindow = 0;

k = sk * hk;
sg = ss * hs;
qe = k * e_qe;
bgh = k + qe;
bgl = bgh * rho;
q = (bgh + bgl) / (1 + eta);
ql = (bgl + qe) * (1 + e_ql);
t = sg * e_t;
a = sg + t + k;
Q = q * (1 + e_P) * (1 + e_Q);
D = (a - Q) * (1 + e_D);
y_low = (t - ql) * (1 + e_y);
lo = (y_low - kWindow * hs - kQuotientWindow * hk) * (1 + e_lo);
hi = (y_low + kWindow * hs + kQuotientWindow * hk) * (1 + e_hi);

beta = (1 + e_qe) * rho + e_qe;
N = (1 + e_qe) * (1 + rho) * (eta - e_P - e_Q - e_P * e_Q) / (1 + eta);
Ak = N * (1 + e_D) + beta * ((1 + e_ql) * (1 + e_y) - 1 - e_D);
Bs = e_D + e_t * e_D - e_t * e_y;
below_k = sk * Ak + e_lo * sk * beta * (1 + e_ql) * (1 + e_y)
          + kQuotientWindow * (1 + e_lo);
below_s = ss * Bs - e_lo * ss * e_t * (1 + e_y) + kWindow * (1 + e_lo);
above_k = - sk * Ak - e_hi * sk * beta * (1 + e_ql) * (1 + e_y)
          + kQuotientWindow * (1 + e_hi);
above_s = - ss * Bs + e_hi * ss * e_t * (1 + e_y) + kWindow * (1 + e_hi);

{ hk in [0, 1] /\ hs in [0, 1] /\ sk in [-1, 1] /\ ss in [-1, 1] /\
  |e_qe| <= 1b-53 /\ |rho| <= 1b-50 /\ |eta| <= 1b-100 /\
  |e_ql| <= 1b-53 /\ |e_t| <= 1b-53 /\ |e_y| <= 1b-53 /\
  |e_P| <= 1b-64 /\ |e_Q| <= 1b-64 /\ |e_D| <= 1b-64 /\
  |e_lo| <= 1b-53 /\ |e_hi| <= 1b-53
  -> D - sg - lo >= 0 /\ sg + hi - D >= 0 }

D - sg - lo -> hk * below_k + hs * below_s;
sg + hi - D -> hk * above_k + hs * above_s;
