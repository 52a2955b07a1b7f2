# Candidate: the AVX-512 test that the window's two ends are equal as one
# comparison of the ends, below == above, in place of their difference
# compared with zero, which also refuses two equal infinite ends.
#
# Operations per vector: AVX-512 14 against 15; AVX2 19 against 20.
#
# Best bound: none. Refused: it needs each end finite wherever s is, and
# near the top of the range it is not. With s = DBL_MAX = 2^1024 - 2^971
# (a below 2^1024 - 2^1020 and -qh near 2^1020, whose sum rounds to it),
# t up to half its spacing, 2^970, and ql up to 2^-49 |qh| (core/proofs/
# vector_row_ratio.g), s + y_low reaches 2^1024 and both ends round to
# +infinity, which the comparison takes as equal: D lies there too, the
# x87 store overflows and raises the overflow flag, and the update would
# store the infinity without it. Not kept; with |a| tested instead, see
# ends_compared_directly_below_2_1020.g.
#
# Model: s in the top binade, positive (a negative s mirrors it); each end
# is finite when its exact value lies below 2^1024 - 2^970, the least that
# rounds to infinity. With s three spacings below DBL_MAX it holds, so
# the top of the range alone refuses it.
# Result: refuted
# Holds when: s in [1b1023, 0x1.fffffffffffffp1023] => s in [1b1023, 0x1.ffffffffffffcp1023]

kWindow = 0x1.04p-62;

y_low = (t + minus_ql) * (1 + e_y);
lo = (y_low - kWindow * g) * (1 + e_lo);

{ s in [1b1023, 0x1.fffffffffffffp1023] /\ |t| <= 1b970 /\
  |minus_ql| <= 1b971 /\ g in [0, 0x1.fffffffffffffp1023] /\
  |e_y| <= 1b-53 /\ |e_lo| <= 1b-53
  -> s + lo <= 0x1.fffffffffffff7ffp1023 }
