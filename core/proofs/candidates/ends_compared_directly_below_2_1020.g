# Candidate: ends_compared_directly.g made safe by a range test, the
# lanes settled only where |a| < 2^1020 (the exact method's range, which
# the safe b completes with |qh| < 2^1020): then both ends are finite, and
# two equal ends are RN(D) as before.
#
# Operations per vector: AVX-512 16 against 15 (the magnitude of a and its
# comparison, which masks the comparison of the ends, in place of the
# difference); AVX2 22 against 20.
#
# Best bound: proven, the ends below 2^1022, far from the 2^1024 - 2^970
# that rounds to infinity. Not kept: it costs one operation more than
# today's test.
#
# Model: the standard model x (1 + e) for s, y_low and the end, t the
# exact error of s, and the bounds of ends_compared_directly.g on ql and g.
# Result: proven
# Fails when: |a| <= 1b1020 => |a| <= 0x1.ffffffffffffcp1023

kWindow = 0x1.04p-62;

s = (a - qh) * (1 + e_s);
t = (a - qh) - s;
y_low = (t + minus_ql) * (1 + e_y);
hi = (y_low + kWindow * g) * (1 + e_hi);

{ |a| <= 1b1020 /\ |qh| <= 1b1020 /\ |minus_ql| <= 1b971 /\
  g in [0, 1b1020] /\ |e_s| <= 1b-53 /\ |e_y| <= 1b-53 /\ |e_hi| <= 1b-53
  -> |s + hi| <= 1b1022 }

t -> -(a - qh) * e_s;
