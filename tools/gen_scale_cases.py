#!/usr/bin/env python3
"""Writes the expected results of ScaleByPowerOfTen for its unit test.

Each result is computed with exact rational arithmetic: the power-of-ten
factors are the extended values nearest to the exact powers, and every
multiplication or division is rounded to the nearest extended value (64-bit
significand, ties to even, gradual underflow below 2**-16382, infinity above
the largest finite value), in the order the scaling's contract gives. The
rows are printed as C++ initializers with hexadecimal long double literals,
which the compiler takes without rounding.

Usage: python3 tools/gen_scale_cases.py
(its output is pasted into tests/unit/decimal_scale_test.cc)
"""

from fractions import Fraction

BITS = 64
MIN_EXPONENT = -16382 - (BITS - 1)  # weight of the last bit of a subnormal
MAX_LEADING = 16383                 # largest weight of a leading bit
INF = None


def round_extended(q):
    """q rounded to the nearest extended value; INF beyond the range."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    q = abs(q)
    leading = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** leading > q:
        leading -= 1
    exponent = max(leading - (BITS - 1), MIN_EXPONENT)
    scaled = q / Fraction(2) ** exponent
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    if n == 1 << BITS:
        n >>= 1
        exponent += 1
    if n.bit_length() + exponent - 1 > MAX_LEADING:
        return INF
    return sign * n * Fraction(2) ** exponent


def power(k):
    return round_extended(Fraction(10) ** k)


def scale(v, k):
    """The contract: 10^(m mod 32), 10^(32 ((m / 32) mod 16)), then 10^512
    steps (at most nine at once), multiplying for k > 0, dividing for k < 0;
    0 for k <= -5120."""
    if k == 0:
        return v
    if k <= -5120:
        return Fraction(0)
    m = abs(k)
    steps = [m % 32, 32 * ((m // 32) % 16)]
    five_twelves = m // 512
    while five_twelves > 9:
        steps.append(512 * 9)
        five_twelves -= 9
    steps.append(512 * five_twelves)
    for p in steps:
        if p == 0:
            continue  # a factor of exactly 1 changes nothing
        f = power(p)
        v = round_extended(v * f if k > 0 else v / f)
        if v is INF:
            return INF
    return v


def literal(q):
    if q is INF:
        return "kInfinity"
    if q == 0:
        return "0.0L"
    sign = "-" if q < 0 else ""
    q = abs(q)
    exponent = 0
    while q.denominator != 1:
        q *= 2
        exponent -= 1
    n = q.numerator
    while n % 2 == 0 and n >= 1 << BITS:
        n //= 2
        exponent += 1
    return "%s0x%XP%+dL" % (sign, n, exponent)


def main():
    v = Fraction(0xD6F8E3A1B2C4D5E7, 1 << 63)  # about 1.679, 64 bits
    values = [("kV", v)]
    ks = [1, 31, 32, 33, 511, 512, 1000, 4608, 4931, 4999]
    rows = []
    for name, value in values:
        for k in ks + [-k for k in ks] + [-4950, -4951, -5119]:
            rows.append((name, k, scale(value, k)))
    tiny = Fraction(1, 1 << 16000)
    rows.append(("kTiny", 5120, scale(tiny, 5120)))
    rows.append(("kTiny", 9300, scale(tiny, 9300)))
    print("constexpr long double kV = %s;" % literal(v))
    print("constexpr long double kTiny = %s;" % literal(tiny))
    for name, k, result in rows:
        print("    {%s, %d, %s}," % (name, k, literal(result)))


if __name__ == "__main__":
    main()
