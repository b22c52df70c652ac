#pragma once

#include <cassert>
#include <cstdint>

#include "listio/extended_real.h"
#include "listio/float_traits.h"
#include "listio/uint128.h"

// The exact path of the conversion: the literal 80-bit conversion of a decimal number N * 10^E
// to binary64, which defines the result, and the rounding of that binary64 value to binary32.
//
// The error budget. Every shortcut of the conversion proves that it gives what this path gives;
// the proofs rest on the following bounds of this path's error, for N below 2^64 (whose 80-bit
// value is exact and keeps all its bits through the scaling).
//
// (X) The extended value. Each product by a table entry moves the value by less than a relative
//     2^-75.8: the entry lies within a relative 2^-80 of its power, the unformed word pairs of
//     the truncated product add up to less than 2^82 where the product of two significands is
//     at least 2^158 (relative 2^-75.99), and the rounding of the accumulator to 80 bits moves
//     it by at most a relative 2^-80. An exponent with at most two nonzero octal digits (every
//     magnitude up to 64) takes at most two entries, which leave the extended value within a
//     relative 2^-74.66 of N * 10^E, less than 41 units of its significand's last bit; any
//     exponent up to MAX_DECIMAL_EXPONENT takes at most five, within a relative 2^-73.4.
//
// (D) The binary64 result. The cut to 53 bits (detail::cut_to_double) moves the extended value
//     by less than one unit in the last place of the result. A normal binary64 result therefore
//     lies within a relative 2^-52 + 2^-73.4 < 2^-51.9 of N * 10^E, and within 1.01 units in its
//     own last place.
namespace listio {

// Largest decimal exponent magnitude that is scaled; beyond it a value overflows or vanishes.
inline constexpr int32_t MAX_DECIMAL_EXPONENT = 5200;

// The literal 80-bit conversion of N * 10^E, N below 2^80, to binary64: zero for N = 0 whatever
// the exponent; overflow (infinity) for exponents above MAX_DECIMAL_EXPONENT; zero with
// underflow below -MAX_DECIMAL_EXPONENT; otherwise
// round_to_double(scale_by_power_of_ten(digits_to_extended(N), E)). N is taken as it is given:
// the conversion drops its trailing zeros first.
DoubleResult convert_exactly(Uint128 integer, int64_t exponent);

// Magnitude bits of the largest binary64 value accepted for single precision: the largest
// binary32 value plus one unit in the last place of binary64 (0x1.fffffe0000001p+127).
inline constexpr uint64_t SINGLE_RANGE_BOUND = 0x47EFFFFFE0000001;

// Binary64 fraction bits below the binary32 fraction, and half a binary32 unit in them.
inline constexpr int32_t DROPPED_FRACTION_BITS = DOUBLE_FRACTION_BITS - FLOAT_FRACTION_BITS;
inline constexpr uint64_t DROPPED_HALF = uint64_t{1} << (DROPPED_FRACTION_BITS - 1);
// The binary64 exponent field of 2^-126, the smallest normal binary32 value, and its bits.
inline constexpr int32_t SMALLEST_NORMAL_FLOAT_FIELD = FLOAT_MIN_EXPONENT + DOUBLE_EXPONENT_BIAS;
inline constexpr uint64_t SMALLEST_NORMAL_FLOAT = uint64_t{SMALLEST_NORMAL_FLOAT_FIELD}
                                                  << DOUBLE_FRACTION_BITS;
// Moves a binary64 exponent field, shifted to binary32's place, to binary32's bias.
inline constexpr uint64_t REBIAS = uint64_t{DOUBLE_EXPONENT_BIAS - FLOAT_EXPONENT_BIAS}
                                   << FLOAT_FRACTION_BITS;

// Binary32 bits of a binary64 magnitude no larger than SINGLE_RANGE_BOUND, rounded to nearest
// with ties to even; tiny magnitudes give subnormals or zero.
inline uint32_t round_to_float_bits(uint64_t magnitude) {
  assert(magnitude <= SINGLE_RANGE_BOUND);
  if (magnitude >= SMALLEST_NORMAL_FLOAT) {
    // Rounding the fraction in place may carry into the exponent field, as it should.
    const uint64_t odd = (magnitude >> DROPPED_FRACTION_BITS) & 1;
    const uint64_t rounded = (magnitude + DROPPED_HALF - 1 + odd) >> DROPPED_FRACTION_BITS;
    return static_cast<uint32_t>(rounded - REBIAS);
  }
  const auto biased = static_cast<int32_t>(magnitude >> DOUBLE_FRACTION_BITS);
  if (biased == 0) {
    return 0;  // binary64 subnormals lie far below half the smallest binary32 subnormal
  }
  const int32_t exponent = biased - DOUBLE_EXPONENT_BIAS;
  const uint64_t significand =
      (magnitude & DOUBLE_FRACTION_MASK) | (uint64_t{1} << DOUBLE_FRACTION_BITS);
  const int32_t shift = DROPPED_FRACTION_BITS + FLOAT_MIN_EXPONENT - exponent;
  if (shift > DOUBLE_FRACTION_BITS + 1) {
    return 0;  // below half the smallest binary32 subnormal
  }
  const uint64_t kept = significand >> shift;
  const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  const bool up = rest > half || (rest == half && (kept & 1) != 0);
  // A carry to 2^23 gives the smallest normal value.
  return static_cast<uint32_t>(kept + (up ? 1 : 0));
}

}  // namespace listio
