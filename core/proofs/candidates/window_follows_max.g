# Candidate, and the window the AVX2 and NEON updates were first built
# with: the certified approximation of core/vector_row.h with the window
# kCertifiedWindow m, m = max(|qh|, |s|): the x87 value D and both ends
# of the window lie so that s + lo <= D <= s + hi. Both updates now take
# ../row_update_avx2_window.g's, which follows |qh| and |s| separately at
# the same number of operations and leaves fewer lanes.
#
# Units: m = max(|qh|, |s|) = 1 (a power-of-two scaling of a and b scales
# every value exactly; the ranges keep them all normal). Each rounding is
# the standard model x (1 + e): |e| <= 2^-53 to double, 2^-64 to the
# 64-bit significand, exact for a zero or a sum that is subnormal. The
# exact transformations are cited: qe = b gh - qh by FMA; (s, t) = the
# two-sum of a and -qh, |t| <= 2^-53 |s|.
# Result: proven
# Fails when: kCertifiedWindow = 0x1.9p-63; => kCertifiedWindow = 0x1.8p-63;

kCertifiedWindow = 0x1.9p-63;


# qh = k, s = sg in units of m; qe = b gh - qh = k e_qe.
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
lo = (y_low - kCertifiedWindow) * (1 + e_lo);
hi = (y_low + kCertifiedWindow) * (1 + e_hi);

# The error of the approximation y = s + y_low against D, and the shift of
# the ends by their rounding.
deviation = D - sg - y_low;
near = (k + ql) - Q;

{ k in [-1, 1] /\ sg in [-1, 1] /\ |e_qe| <= 1b-53 /\ |rho| <= 1b-50 /\
  |eta| <= 1b-100 /\ |e_ql| <= 1b-53 /\ |e_t| <= 1b-53 /\ |e_y| <= 1b-53 /\
  |e_P| <= 1b-64 /\ |e_Q| <= 1b-64 /\ |e_D| <= 1b-64 /\ |e_lo| <= 1b-53 /\
  |e_hi| <= 1b-53
  -> D - sg - lo >= 0 /\ sg + hi - D >= 0 /\ deviation in ? }

near -> q * (eta - e_P - e_Q - e_P * e_Q) + (bgl + qe) * e_ql;
deviation -> near + e_D * (a - Q) - e_y * (t - ql);
a - Q -> sg + t + near - ql;
D - sg - lo -> deviation + kCertifiedWindow - e_lo * (y_low - kCertifiedWindow);
sg + hi - D -> kCertifiedWindow + e_hi * (y_low + kCertifiedWindow) - deviation;
