#!/usr/bin/env python3
"""Prints the entries of the power-of-ten tables in listio/power_tables.h.

POWERS_OF_TEN holds 10^0 to 10^19, every power of ten below 2^64, exactly.

Entry i of each table is 10^(d * 8^k) (or 10^-(d * 8^k)) with k = i / 7 and d = i % 7 + 1
for i < 28, and 10^4096 (10^-4096) for i = 28. Each is rounded to the nearest value with
an 80-bit significand whose bit 79 is set, using exact integer arithmetic; no power in the
tables lies exactly halfway between two such values. An entry is printed as the top 64
significand bits, the low 16 bits and the biased exponent (bias 16383; the value is
significand * 2^(exponent - 16383 - 79)).

The binary64 table holds 10^k for k = -64 to 38, each rounded to the nearest binary64 value
(10^23, the one tie, to even), printed as exact hexadecimal floating-point literals.

The 128-bit table holds the same powers 10^k, each cut (rounded down) to a 128-bit
significand whose bit 127 is set, printed as its high and low 64 bits and the power of two of
its leading bit, floor(log2(10^k)): the value is significand * 2^(exponent - 127). The
powers from 10^0 up have at most 128 bits and are exact.

Usage: python3 tools/power_tables.py
"""

from fractions import Fraction

SIGNIFICAND_BITS = 80
EXPONENT_BIAS = 16383


def powers():
    result = [d * 8**k for k in range(4) for d in range(1, 8)]
    result.append(8**4)
    return result


def round_positive(n):
    """Nearest 80-bit significand and biased exponent of 10^n."""
    value = 10**n
    shift = value.bit_length() - SIGNIFICAND_BITS
    if shift <= 0:  # exact: 10^n has at most 80 bits
        return value << -shift, value.bit_length() - 1 + EXPONENT_BIAS
    significand = value >> shift
    remainder = value - (significand << shift)
    half = 1 << (shift - 1)
    assert remainder != half
    if remainder > half:
        significand += 1
    if significand >> SIGNIFICAND_BITS:
        significand >>= 1
        shift += 1
    return significand, shift + SIGNIFICAND_BITS - 1 + EXPONENT_BIAS


def round_negative(n):
    """Nearest 80-bit significand and biased exponent of 10^-n."""
    divisor = 10**n
    length = divisor.bit_length()
    # 2^(length + 80) / divisor lies strictly between 2^80 and 2^81: one guard bit.
    quotient, remainder = divmod(1 << (length + SIGNIFICAND_BITS), divisor)
    assert remainder != 0 and quotient >> SIGNIFICAND_BITS == 1
    significand = quotient >> 1
    if quotient & 1:  # guard bit set and a nonzero remainder: above half
        significand += 1
    exponent = EXPONENT_BIAS - length
    if significand >> SIGNIFICAND_BITS:
        significand >>= 1
        exponent += 1
    return significand, exponent


def print_table(name, rounding, sign):
    print(f"// {name}")
    for n in powers():
        significand, exponent = rounding(n)
        high = significand >> 16
        low = significand & 0xFFFF
        print(f"    {{0x{high:016X}, 0x{low:04X}, {exponent}}},  // 10^{sign}{n}")


DOUBLE_POWERS_FIRST = -64
DOUBLE_POWERS_LAST = 38


def print_double_table():
    print("// DOUBLE_POWERS")
    for k in range(DOUBLE_POWERS_FIRST, DOUBLE_POWERS_LAST + 1):
        value = float(Fraction(10) ** k)  # rounded to nearest, a tie to even
        print(f"    {value.hex()},  // 10^{k}")


WIDE_BITS = 128


def cut_wide(k):
    """128-bit significand of 10^k rounded down, and the power of two of its leading bit."""
    value = Fraction(10) ** k
    exponent = value.numerator.bit_length() - value.denominator.bit_length()
    if Fraction(2) ** exponent > value:
        exponent -= 1
    significand = int(value * Fraction(2) ** (WIDE_BITS - 1 - exponent))  # rounded down
    assert significand >> (WIDE_BITS - 1) == 1
    return significand, exponent


def print_wide_table():
    print("// WIDE_POWERS")
    for k in range(DOUBLE_POWERS_FIRST, DOUBLE_POWERS_LAST + 1):
        significand, exponent = cut_wide(k)
        high = significand >> 64
        low = significand & (2**64 - 1)
        print(f"    {{0x{high:016X}, 0x{low:016X}, {exponent}}},  // 10^{k}")


def print_exact_table():
    print("// POWERS_OF_TEN")
    k = 0
    while 10**k < 2**64:
        print(f"    {10**k}u,  // 10^{k}")
        k += 1


def main():
    print_exact_table()
    print_table("POSITIVE_POWERS", round_positive, "")
    print_table("NEGATIVE_POWERS", round_negative, "-")
    print_double_table()
    print_wide_table()


if __name__ == "__main__":
    main()
