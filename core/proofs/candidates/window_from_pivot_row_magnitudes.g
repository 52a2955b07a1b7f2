# Candidate: the AVX2 update's window (../row_update_avx2_window.g) with
# its base taken from b rather than qh: win = RN(|b| c + |s|), with
# c = 2 |gh| (exact) one constant per row and |b| read from a copy of the
# pivot row's magnitudes that its pivot step writes once for all the rows
# it updates, so that no operation computes |qh|.
#
# Operations per vector: AVX2 19 against 20, and one more load (the
# magnitudes of b); AVX-512 17 against 15.
#
# Best bound: proven down to kWindow = 2^-64 (1 + 2^-36), as
# row_update_avx2_window.g, and it leaves the same lanes:
# |b| 2 |gh| lies within 2^-53 of 2 |qh|. Not built: one operation fewer
# for AVX2 at the price of a second load stream and a pass over each
# pivot row, to be measured against the built window.
#
# Model as row_update_avx2_window.g; e_qh is the rounding of
# qh = RN(b gh).
# Result: proven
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
# |qh| = |b| |gh| (1 + e_qh).
hbg = hk / (1 + e_qh);
win = (2 * hbg + hs) * (1 + e_win);
lo = (y_low - kWindow * win) * (1 + e_lo);
hi = (y_low + kWindow * win) * (1 + e_hi);

# D - s - y_low = Ak qh + Bs s.
beta = (1 + e_qe) * rho + e_qe;
N = (1 + e_qe) * (1 + rho) * (eta - e_P - e_Q - e_P * e_Q) / (1 + eta);
Ak = N * (1 + e_D) + beta * ((1 + e_ql) * (1 + e_y) - 1 - e_D);
Bs = e_D + e_t * e_D - e_t * e_y;
below_k = sk * Ak + e_lo * sk * beta * (1 + e_ql) * (1 + e_y)
          + 2 * kWindow / (1 + e_qh)
            * (1 + e_win) * (1 + e_lo);
below_s = ss * Bs - e_lo * ss * e_t * (1 + e_y)
          + kWindow * (1 + e_win) * (1 + e_lo);
above_k = - sk * Ak - e_hi * sk * beta * (1 + e_ql) * (1 + e_y)
          + 2 * kWindow / (1 + e_qh)
            * (1 + e_win) * (1 + e_hi);
above_s = - ss * Bs + e_hi * ss * e_t * (1 + e_y)
          + kWindow * (1 + e_win) * (1 + e_hi);

{ hk in [0, 1] /\ hs in [0, 1] /\ sk in [-1, 1] /\ ss in [-1, 1] /\
  |e_qe| <= 1b-53 /\ |rho| <= 1b-50 /\ |eta| <= 1b-100 /\
  |e_ql| <= 1b-53 /\ |e_t| <= 1b-53 /\ |e_y| <= 1b-53 /\
  |e_P| <= 1b-64 /\ |e_Q| <= 1b-64 /\ |e_D| <= 1b-64 /\
  |e_qh| <= 1b-53 /\
  |e_win| <= 1b-53 /\ |e_lo| <= 1b-53 /\ |e_hi| <= 1b-53
  -> D - sg - lo >= 0 /\ sg + hi - D >= 0 /\ Ak in ? /\ Bs in ? }

D - sg - y_low -> k * Ak + sg * Bs;
D - sg - lo -> hk * below_k + hs * below_s;
sg + hi - D -> hk * above_k + hs * above_s;
