"""A row's report figures from its samples, in the program's own arithmetic.

The rule, as velkorin forms a row's figures after K passes:

    u   = R48(E(calibration samples))      the loop the row takes off
    lib = R48(X(E(library) - u))
    ref = R48(X(E(reference) - u))
    ratio = X(ref / lib)

E is the run's estimate (the least, or the median: the middle sample, or
X(a + b) / 2 of the two middle ones), R48 rounds to the runtime's 6-byte
real (40 significant bits, to nearest on the first dropped bit, so ties away
from zero; a magnitude below 2^-128 is 0), and X rounds to the x87's
extended format (64 significant bits, ties to even). The calibration
samples are every sample of the calibration loop that was measured for the
row: in format 2 the shared loop's (or the row's own) sample of each pass
and those just before and after its library loop, a row's own calibration
counted once; in format 1 the row's calibration samples alone. A two-draw
row's samples are already doubled in the file, and doubling commutes with
R48, so the rule needs no factor.

The rule is written once, over an arithmetic: ExactArithmetic works on
single rows with Python's fractions (standard library only), and
ArrayArithmetic (numpy's 80-bit long double, x86) on arrays whose last axis
holds the samples, for a bootstrap's resamples all at once. Each rounds as
the program does, so both give the file's figures from its samples.
"""
from fractions import Fraction
import math

REAL48_BITS = 40
EXTENDED_BITS = 64
REAL48_SMALLEST_EXPONENT = -128  # a magnitude below 2^-128 is 0


def _round_bits(q, bits, ties_away):
    """q (a Fraction) rounded to `bits` significant bits."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    q = abs(q)
    # 2^e <= q < 2^(e+1)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    scaled = q * scale
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    half = Fraction(1, 2)
    if rest > half or (rest == half and (ties_away or whole % 2 == 1)):
        whole += 1
    return sign * whole / scale


class ExactArithmetic:
    """Scalars: each sample an exact Fraction of the double the file holds."""

    @staticmethod
    def samples(groups):
        return [Fraction(x) for g in groups for x in g]

    @staticmethod
    def estimate(values, estimate):
        if not values:
            return Fraction(0)
        if estimate == "min":
            return min(values)
        s = sorted(values)
        half = len(s) // 2
        if len(s) % 2:
            return s[half]
        return ExactArithmetic.extended(s[half - 1] + s[half]) / 2

    @staticmethod
    def extended(q):
        return _round_bits(q, EXTENDED_BITS, ties_away=False)

    @staticmethod
    def real48(q):
        if q != 0 and abs(q) < Fraction(2) ** REAL48_SMALLEST_EXPONENT:
            return Fraction(0)
        r = _round_bits(q, REAL48_BITS, ties_away=True)
        if abs(r) >= Fraction(2) ** 127:
            raise OverflowError("a time beyond the 6-byte real's range")
        return r

    @staticmethod
    def subtract(a, b):
        return ExactArithmetic.extended(a - b)

    @staticmethod
    def divide(a, b):
        if b == 0:
            return math.nan if a == 0 else math.copysign(math.inf, a)
        return ExactArithmetic.extended(a / b)

    @staticmethod
    def number(q):
        """The double nearest the value, as the file writes it."""
        return float(q)


class ArrayArithmetic:
    """Arrays of numpy's long double (the x87's 80-bit format on x86), the
    samples on the last axis; the leading axes are resamples."""

    def __init__(self):
        import numpy as np
        self.np = np
        self.ld = np.longdouble
        if np.finfo(self.ld).nmant != EXTENDED_BITS - 1:
            raise RuntimeError("numpy's long double is not the x87's extended format on this machine")

    def samples(self, groups):
        np = self.np
        return np.concatenate([np.asarray(g, dtype=self.ld) for g in groups], axis=-1)

    def estimate(self, values, estimate):
        np = self.np
        if values.shape[-1] == 0:
            return np.zeros(values.shape[:-1], dtype=self.ld)
        if estimate == "min":
            return np.min(values, axis=-1)
        # numpy's median of an even count is the mean of the two middle
        # values, (a + b) / 2 at the array's precision.
        return np.median(values, axis=-1)

    def extended(self, x):
        return x

    def real48(self, x):
        np = self.np
        x = np.asarray(x, dtype=self.ld)
        m, e = np.frexp(x)  # |m| in [0.5, 1)
        scaled = np.abs(m) * self.ld(2) ** REAL48_BITS
        whole = np.floor(scaled)
        whole = whole + (scaled - whole >= self.ld(0.5))
        r = np.copysign(np.ldexp(whole, e - REAL48_BITS), x)
        return np.where(np.abs(x) < np.ldexp(self.ld(1), REAL48_SMALLEST_EXPONENT), self.ld(0), r)

    def subtract(self, a, b):
        return a - b

    def divide(self, a, b):
        with self.np.errstate(all="ignore"):
            return a / b

    def number(self, x):
        return self.np.asarray(x).astype(float)


def form(calibration_groups, library, reference, estimate, arithmetic):
    """(calibration, library, reference, ratio) as the report forms them,
    in `arithmetic`'s values; the caller takes .number() of each."""
    a = arithmetic
    unit = a.real48(a.estimate(a.samples(calibration_groups), estimate))
    lib = a.real48(a.subtract(a.estimate(a.samples([library]), estimate), unit))
    ref = a.real48(a.subtract(a.estimate(a.samples([reference]), estimate), unit))
    return unit, lib, ref, a.divide(ref, lib)


def pass_ratio(library, reference, calibration):
    """A pass's ratio as the verdict takes it: (reference_i - c_i) /
    (library_i - c_i), c_i that pass's calibration sample; INF, -INF or NAN
    (as floats) where the library time is its calibration."""
    lib, ref = library - calibration, reference - calibration
    if lib == 0:
        return math.nan if ref == 0 else math.copysign(math.inf, ref)
    return ref / lib


def spread(ratios):
    """max/min of a row's pass ratios; infinite where one is not finite or
    not above 0 (the verdict's rule)."""
    if not ratios or any(not math.isfinite(q) or not q > 0 for q in ratios):
        return math.inf
    return max(ratios) / min(ratios)
