# The quotient of the software extended format's division
# (core/soft_extended.cc, operator/): with both significands x and y in
# [2^63, 2^64 - 1], the dividend x 2^shift, shift = 63 where x >= y and 64
# otherwise, gives a quotient floor(x 2^shift / y) of exactly 64 bits, in
# [2^63, 2^64 - 1], so that it fits its integer and rounds at its last bit.
# (The remainder is below y < 2^64; the rest of the format is exact integer
# arithmetic.) The two cases take variables of their own.
#@-Eprecision=100
# Fails when: xs in [0x1p63, => xs in [0x1p62,

@floor = int<dn>;

x = floor(x_);
y = floor(y_);
xs = floor(xs_);
ys = floor(ys_);
quotient = floor(x * 0x1p63 / y);
quotient_shifted = floor(xs * 0x1p64 / ys);

{ x in [0x1p63, 0x1.fffffffffffffffep63] /\ y in [0x1p63, 0x1.fffffffffffffffep63] /\
  xs in [0x1p63, 0x1.fffffffffffffffep63] /\ ys in [0x1p63, 0x1.fffffffffffffffep63] /\
  x - y >= 0 /\ ys - xs >= 1 ->
  quotient in [0x1p63, 0x1.fffffffffffffffep63] /\
  quotient_shifted in [0x1p63, 0x1.fffffffffffffffep63] }

x * 0x1p63 / y -> 0x1p63 * (1 + (x - y) / y);
xs * 0x1p64 / ys -> 0x1p64 * (1 - (ys - xs) / ys);
