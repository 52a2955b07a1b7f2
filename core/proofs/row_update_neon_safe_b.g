# The safe magnitudes of b of the NEON row update (core/row_update_neon.cc,
# UpdateRowNeon): with |gh| in [2^-960, 2^960] (VectorRow),
# b_low = max(RN(kQuotientLow / |gh|), kLeastSafeB) and
# b_high = min(RN(kQuotientHigh / |gh|), DBL_MAX), every finite |b| in
# [b_low, b_high] keeps qh = RN(|b| |gh|) within [2^-900, 2^1020), where qe
# is exact, ql normal and the window normal (row_update_avx2_window.g). Each
# bound is the rounded quotient (the first and third case) or the limit
# (the second and fourth).
# Code: core/row_update_neon.cc: kQuotientLow = {kQuotientLow};
# Code: core/row_update_neon.cc: kQuotientHigh = {kQuotientHigh};
# Code: core/row_update_neon.cc: kLeastSafeB = {kLeastSafeB};
# Fails when: kQuotientLow = 0x1p-899; => kQuotientLow = 0x1p-900;
# Fails when: kQuotientHigh = 0x1p1019; => kQuotientHigh = 0x1p1020;
# Fails when: kLeastSafeB = 0x1p-1021; => kLeastSafeB = 0x1p-1022;

kQuotientLow = 0x1p-899;
kQuotientHigh = 0x1p1019;
kLeastSafeB = 0x1p-1021;

#@-Eno-auto-dichotomy
@rnd = float<ieee_64, ne>;

gh = rnd(gh_);
b = rnd(b_);
low = rnd(kQuotientLow / gh);
high = rnd(kQuotientHigh / gh);
qh = rnd(b * gh);
by_low = b / low;
by_high = b / high;

{ gh in [0x1p-960, 0x1p960] /\ b in [0x1p-1074, 0x1.fffffffffffffp1023] ->
  (low - kLeastSafeB >= 0 /\ by_low >= 1 -> qh >= 0x1p-900) /\
  (kLeastSafeB - low >= 0 /\ b - kLeastSafeB >= 0 -> qh >= 0x1p-900) /\
  (high <= 0x1.fffffffffffffp1023 /\ by_high <= 1 ->
   qh <= 0x1.fffffffffffffp1019) /\
  (high >= 0x1.fffffffffffffp1023 -> qh <= 0x1.fffffffffffffp1019) }

# Each case bounds b gh through the bound it tests b against.
b * gh -> by_low * (low * gh);
b * gh -> by_high * (high * gh);
b * gh -> (b / kLeastSafeB) * (kLeastSafeB / (kQuotientLow / gh)) * kQuotientLow;
b * gh -> (b / (kQuotientHigh / gh)) * kQuotientHigh;
low * gh ->
  kQuotientLow * (1 + (low - kQuotientLow / gh) / (kQuotientLow / gh));
high * gh ->
  kQuotientHigh * (1 + (high - kQuotientHigh / gh) / (kQuotientHigh / gh));
kQuotientLow / gh -> low - (low - kQuotientLow / gh);
kQuotientHigh / gh ->
  high / (1 + (high - kQuotientHigh / gh) / (kQuotientHigh / gh));
