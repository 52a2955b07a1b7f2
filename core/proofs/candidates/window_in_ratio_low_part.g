# Candidate: the window folded into the ratio's low part, so that it
# follows qh and costs no operation: the row's constants gl + kWindow gh
# and gl - kWindow gh, rounded once per row, give the two low parts of the
# quotient directly, ql_plus = RN(b RN(gl + kWindow gh) + qe) and ql_minus
# likewise, and the ends are below = RN(s + RN(t - ql_plus)) and above =
# RN(s + RN(t - ql_minus)): no y_low and no window operations.
#
# Operations per vector: AVX2 17 against 20 (two low parts and two sums
# in place of the low part, y_low, the two magnitudes, the max and the two
# window operations); AVX-512 15 as today (two low parts and two sums in
# place of the low part, y_low and the two window operations).
#
# Best bound: none. Refused for every window, and shown here at
# kWindow = 2^-52: D's own rounding, up to 2^-64 |s|, does not shrink with
# qh. Where |qh| is far below |a| (a small multiple of the pivot row), the
# window vanishes while D can lie 2^-64 |s| from y. The coefficient of hs
# below, which carries no window, has either sign. Not kept.
#
# Model as ../row_update_avx2_window.g, with qh >= 0 (a negative
# qh exchanges the two ends); e_cp and e_cm are the roundings of the
# row's two constants. The window's part on |s|, kResultWindow, is zero;
# 2^-64 (1 + 2^-4) there proves it, which shows that nothing else is
# missing.
# Result: refuted
# Holds when: kResultWindow = 0; => kResultWindow = 0x1.1p-64;

kWindow = 0x1p-52;
kResultWindow = 0;

sg = ss * hs;
qe = hk * e_qe;
bgh = hk + qe;
bgl = bgh * rho;
q = (bgh + bgl) / (1 + eta);
ql_plus = (bgh * (rho + kWindow) * (1 + e_cp) + qe) * (1 + e_qp);
ql_minus = (bgh * (rho - kWindow) * (1 + e_cm) + qe) * (1 + e_qm);
t = sg * e_t;
a = sg + t + hk;
Q = q * (1 + e_P) * (1 + e_Q);
D = (a - Q) * (1 + e_D);
lo = (t - ql_plus - kResultWindow * hs) * (1 + e_lo);
hi = (t - ql_minus + kResultWindow * hs) * (1 + e_hi);

beta = (1 + e_qe) * rho + e_qe;
N = (1 + e_qe) * (1 + rho) * (eta - e_P - e_Q - e_P * e_Q) / (1 + eta);
below_k = N * (1 + e_D) + beta * ((1 + e_qp) * (1 + e_lo) - 1 - e_D)
          + (1 + e_qe) * (rho * e_cp + kWindow * (1 + e_cp))
            * (1 + e_qp) * (1 + e_lo);
below_s = ss * (e_D + e_t * e_D - e_t * e_lo) + kResultWindow * (1 + e_lo);
above_k = - N * (1 + e_D) - beta * ((1 + e_qm) * (1 + e_hi) - 1 - e_D)
          + (1 + e_qe) * (kWindow * (1 + e_cm) - rho * e_cm)
            * (1 + e_qm) * (1 + e_hi);
above_s = ss * (e_t * e_hi - e_D - e_t * e_D) + kResultWindow * (1 + e_hi);

{ hk in [0, 1] /\ hs in [0, 1] /\ ss in [-1, 1] /\
  |e_qe| <= 1b-53 /\ |rho| <= 1b-50 /\ |eta| <= 1b-100 /\
  |e_cp| <= 1b-53 /\ |e_cm| <= 1b-53 /\ |e_qp| <= 1b-53 /\
  |e_qm| <= 1b-53 /\ |e_t| <= 1b-53 /\
  |e_P| <= 1b-64 /\ |e_Q| <= 1b-64 /\ |e_D| <= 1b-64 /\
  |e_lo| <= 1b-53 /\ |e_hi| <= 1b-53
  -> D - sg - lo >= 0 /\ sg + hi - D >= 0 }

D - sg - lo -> hk * below_k + hs * below_s;
sg + hi - D -> hk * above_k + hs * above_s;
