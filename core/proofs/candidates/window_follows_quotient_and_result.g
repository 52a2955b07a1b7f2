# Candidate: a certified approximation whose window follows each x87
# rounding's own operand: half-width kWindow (2 |qh| + |s|), its base one
# fused operation, win = RN(|qh| 2 + |s|), and its ends below = RN(s +
# RN(y_low - kWindow win)) and above = RN(s + RN(y_low + kWindow win)),
# in place of kCertifiedWindow max(|qh|, |s|) (AVX2, NEON) or kWindow |g|
# (AVX-512).
#
# Operations per vector: AVX2 20, as today (two magnitudes and a fused
# operation in place of two magnitudes and a max); AVX-512 18 against 15
# (the magnitudes of qh and s and the fused operation; g stays for the
# exact sum).
#
# Best bound: proven down to kWindow = 2^-64 (1 + 2^-36); Gappa does not
# prove 2^-64 (1 + 2^-37). The deviation of y = s + y_low from D is
# Ak qh + Bs s with |Ak| <= 2^-63 (1 + 2^-36.6) (the roundings of P and
# Q) and |Bs| <= 2^-64 (1 + 2^-42) (that of D), as Gappa bounds them.
# Lanes left, counted in a scalar model of the approximation over 2*10^7
# operand sets each (and none certified wrongly, where a window of a
# quarter of this one certifies thousands wrongly): a, b, f, p uniform in
# [-1, 1], 0.39 % against 0.56 % (AVX2) and 0.72 % (AVX-512); with
# exponents spread over 2^-20 to 2^20, 0.17 % against 0.26 % and 0.34 %;
# with |b| near 2^-30 of the rest, 0.074 % against 0.23 % and 0.30 %.
# Kept for AVX2, not built yet: as many operations and 30 to 68 % fewer
# lanes left, to build once the exactness tables, the soak and every
# pinned suite pass with it. Not for AVX-512: by a rough count, three
# more operations per vector cost more than the redos they save.
#
# Model as core/proofs/vector_row_window.g: each rounding x (1 + e), qh
# and s written as sign times magnitude, qh = sk hk and s = ss hs, so that
# each difference of an end from D is hk times one coefficient plus hs
# times another, nonnegative when both coefficients are.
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
