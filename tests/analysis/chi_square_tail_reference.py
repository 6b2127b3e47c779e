#!/usr/bin/env python3
"""Makes the reference table of chi-square upper tails, chi_square_tail_reference.csv.

Source: the regularized upper incomplete gamma function Q(df/2, x/2) of the
mpmath library (mpmath.gammainc with regularized=True), evaluated at 60
significant digits on the exact double value of every chi-square x. Every value
is checked at the same precision against the closed forms for integer degrees
of freedom, a different method:
    df even, k = df/2:      Q = exp(-y) * sum_{i=0}^{k-1} y^i / i!
    df odd,  k = (df-1)/2:  Q = erfc(sqrt(y)) + exp(-y) * sum_{i=1}^{k} y^(i-1/2) / Gamma(i+1/2)
with y = x/2; the script stops if the two differ by more than 1e-40 relative.

The table was made once, with mpmath 1.3.0 under Python 3.11, by
    python3 tests/analysis/chi_square_tail_reference.py > tests/analysis/chi_square_tail_reference.csv
and is kept as it is; the tests only read it.

Rows: df 1 to 19; for each, chi-squares spread evenly on a log scale from 1e-6 to
500, points on both sides of where the computation changes method (x = df + 2),
the program's tabulated .05 and .01 critical values, tails near 1 (1 - 1e-2 down
to 1 - 1e-12), tails from .5 down to 1e-200, and tails on both sides of the
1e-300 floor below which the result is 0 (from half the floor to twice it, the
closest 1e-9 relative, none closer). Then a few larger degrees of freedom, from
20 to 10^6, with chi-squares from half to five times df and next to the floor
(those whose tail is below 1e-305 left out, beyond what a double reads).
Each line holds df, the chi-square in its shortest form that reads back to the
same double, and the upper tail to 17 significant digits.
"""

import struct
import sys

import mpmath
from mpmath import mp, mpf

mp.dps = 60

FLOOR = mpf("1e-300")

# The tabulated critical values for 1 to 19 degrees of freedom, alpha .05 and .01.
CRITICAL_VALUES = [
    (3.84, 6.63), (5.99, 9.21), (7.81, 11.34), (9.49, 13.28), (11.07, 15.09),
    (12.59, 16.81), (14.07, 18.48), (15.51, 20.09), (16.92, 21.67), (18.31, 23.21),
    (19.68, 24.73), (21.03, 26.22), (22.36, 27.69), (23.68, 29.14), (25.00, 30.58),
    (26.30, 32.00), (27.59, 33.41), (28.87, 34.81), (30.14, 36.19),
]


def as_float32(value):
    """The value rounded to single precision, widened back (the program holds
    its critical values so)."""
    return struct.unpack("f", struct.pack("f", value))[0]


def upper_tail(df, x):
    return mpmath.gammainc(mpf(df) / 2, mpf(x) / 2, mpmath.inf, regularized=True)


def lower_tail(df, x):
    return mpmath.gammainc(mpf(df) / 2, 0, mpf(x) / 2, regularized=True)


def closed_form_upper_tail(df, x):
    y = mpf(x) / 2
    if df % 2 == 0:
        term, total = mpf(1), mpf(1)
        for i in range(1, df // 2):
            term *= y / i
            total += term
        return mpmath.exp(-y) * total
    total = mpmath.erfc(mpmath.sqrt(y))
    term = mpmath.sqrt(y) / mpmath.gamma(mpf(3) / 2)
    for i in range(1, (df - 1) // 2 + 1):
        total += mpmath.exp(-y) * term
        term *= y / (i + mpf(1) / 2)
    return total


def solve(df, target, tail):
    """The double chi-square nearest to where tail(df, x) equals target
    (tail decreasing or increasing in x), by bisection on log x."""
    increasing = tail is lower_tail
    lo, hi = mpf("1e-60"), mpf(8000)
    for _ in range(120):
        mid = mpmath.sqrt(lo * hi)
        value = tail(df, mid)
        above = value > target
        if above != increasing:
            lo = mid
        else:
            hi = mid
    return float(mpmath.sqrt(lo * hi))


def chi_squares(df):
    values = []
    # Evenly on a log scale from 1e-6 to 500.
    count = 90
    lo, hi = mpmath.log10(mpf("1e-6")), mpmath.log10(mpf(500))
    for i in range(count):
        values.append(float(mpf(10) ** (lo + (hi - lo) * i / (count - 1))))
    # Where the computation changes method, and the doubles beside it.
    switch = float(df + 2)
    values += [switch, float(mpmath.mpf(switch) * (1 - mpf(2) ** -52)),
               float(mpmath.mpf(switch) * (1 + mpf(2) ** -52))]
    # The critical values, as the program holds them and as decimal numbers.
    for critical in CRITICAL_VALUES[df - 1]:
        values += [as_float32(critical), critical]
    # Tails near 1.
    for lower in ("1e-2", "1e-4", "1e-8", "1e-12"):
        values.append(solve(df, mpf(lower), lower_tail))
    # Tails from .5 down to 1e-200.
    for target in ("0.5", "0.1", "0.05", "0.01", "1e-3", "1e-6", "1e-10", "1e-20",
                   "1e-50", "1e-100", "1e-200"):
        values.append(solve(df, mpf(target), upper_tail))
    # Between 500 and the floor.
    edge = solve(df, FLOOR, upper_tail)
    for i in range(1, 7):
        values.append(float(mpf(500) * (mpf(edge) / 500) ** (mpf(i) / 7)))
    # On both sides of the floor.
    for ratio in ("0.5", "0.999", "0.999999", "0.999999999",
                  "1.000000001", "1.000001", "1.001", "2"):
        values.append(solve(df, FLOOR * mpf(ratio), upper_tail))
    return values


def large_chi_squares(df):
    values = [float(df * mpf(ratio)) for ratio in
              ("0.5", "0.9", "0.99", "1", "1.01", "1.1", "1.5", "2", "5")]
    values.append(float(df + 2))
    if df <= 1000:
        for ratio in ("0.999999", "1.000001"):
            values.append(solve(df, FLOOR * mpf(ratio), upper_tail))
    return values


def main():
    out = sys.stdout
    out.write("# made by chi_square_tail_reference.py beside this file\n")
    out.write("df,chi_square,upper_tail\n")
    tables = [(df, chi_squares(df)) for df in range(1, 20)]
    tables += [(df, large_chi_squares(df))
               for df in (20, 100, 170, 171, 172, 1000, 10**4, 10**5, 10**6)]
    for df, values in tables:
        for x in values:
            q = upper_tail(df, x)
            check = closed_form_upper_tail(df, x)
            if abs(check - q) > mpf("1e-40") * q:
                sys.exit(f"df {df}, x {x!r}: gammainc {q} and the closed form {check} differ")
            if q < mpf("1e-305"):
                continue
            if abs(q / FLOOR - 1) < mpf("1e-10"):
                sys.exit(f"df {df}, x {x!r}: the tail {q} is too close to the floor")
            out.write(f"{df},{x!r},{mpmath.nstr(q, 17, min_fixed=0, max_fixed=0)}\n")


if __name__ == "__main__":
    main()
