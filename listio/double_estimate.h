#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "listio/extended_real.h"
#include "listio/power_tables.h"

// The binary64 result of the conversion's 80-bit path for a digit value below 2^64, told from
// an estimate of the decimal value to 128 bits, without the path's products.
namespace listio {

// Units of the last bit of an 80-bit significand by which an estimate must clear the points
// where the cut to binary64 changes; see estimate_double_bits.
inline constexpr uint64_t DOUBLE_ESTIMATE_MARGIN = 256;

// True with the bits of the binary64 value that convert_exactly gives for N * 10^E, N not 0
// and below 2^64, E from DOUBLE_POWERS_FIRST to DOUBLE_POWERS_LAST, when an estimate tells
// them; false when it cannot, and for any other exponent. The value is normal: N * 10^E lies
// from 10^-64 to below 10^58.
//
// Why the estimate tells them. convert_exactly drops N's trailing zeros, which raises E by at
// most 19, so |E| stays at most 64, whose nonzero octal digits take at most two table entries.
// By the error budget (X) of listio/exact_conversion.h the extended value then lies within a
// relative 2^-74.66 of N * 10^E: less than 41 units of its significand's last bit.
//
// The estimate is N, normalized, times the cut 128-bit power, cut to its top 128 bits: below
// N * 10^E by less than a relative 2^-125, far below one such unit. Its bits 48 to 127 play the
// part of the 80-bit significand. The cut to 53 bits (detail::cut_to_double) keeps the top 53
// and adds one when the 27 bits below them are above 2^26, except when they are exactly
// 3 * 2^25. When the estimate's 27 bits lie more than DOUBLE_ESTIMATE_MARGIN from both of those
// points, the extended value's lie on the same sides of them, and the cut gives the estimate's
// result. Or the two lie either side of a multiple of 2^27 (the estimate's bits are near 0 or
// near 2^27), which may also be a power of two where the exponent changes; the cut then gives
// that multiple from both sides: up to it from below, down to it from above.
inline bool estimate_double_bits(uint64_t integer, int64_t exponent, uint64_t& bits) {
  if (exponent < DOUBLE_POWERS_FIRST || exponent > DOUBLE_POWERS_LAST) {
    return false;
  }
  const WidePower& power = WIDE_POWERS[static_cast<size_t>(exponent - DOUBLE_POWERS_FIRST)];
  const int32_t zeros = std::countl_zero(integer);
  const uint64_t normalized = integer << zeros;
  // The top 128 bits of the 192-bit product, at least 2^126.
  Uint128 estimate = Uint128{normalized} * power.high +
                     ((Uint128{normalized} * power.low) >> detail::UINT128_HALF_BITS);
  // The power of two of the estimate's leading bit, once the estimate is normalized.
  int32_t leading = power.exponent + detail::UINT128_HALF_BITS - zeros;
  if (estimate >> (2 * detail::UINT128_HALF_BITS - 1) == 0) {
    estimate <<= 1;
    --leading;
  }
  const auto high = static_cast<uint64_t>(estimate >> detail::UINT128_HALF_BITS);
  const auto low = static_cast<uint64_t>(estimate);
  // The estimate's bits 48 to 74 are the 27 bits that the cut drops: bits 0 to 10 of `high`
  // and the top 16 of `low`.
  constexpr int32_t DROPPED_IN_HIGH = detail::DOUBLE_CUT_SHIFT;
  constexpr int32_t DROPPED_IN_LOW = detail::UINT128_HALF_BITS - detail::SIGNIFICAND_WORD_BITS;
  const uint64_t dropped = (high & ((uint64_t{1} << DROPPED_IN_HIGH) - 1))
                               << detail::SIGNIFICAND_WORD_BITS |
                           low >> DROPPED_IN_LOW;
  constexpr uint64_t HALF = uint64_t{1} << (DROPPED_IN_HIGH + detail::SIGNIFICAND_WORD_BITS - 1);
  constexpr uint64_t THREE_QUARTERS = HALF + HALF / 2;
  constexpr uint64_t MARGIN = DOUBLE_ESTIMATE_MARGIN;
  if (dropped - (HALF - MARGIN) <= 2 * MARGIN ||
      dropped - (THREE_QUARTERS - MARGIN) <= 2 * MARGIN) {
    return false;  // too near a point where the cut changes to tell
  }
  // The kept bits hold the leading bit, which adds one to the exponent field below it; the one
  // added may carry on into the exponent, as it should.
  const uint64_t kept = high >> DROPPED_IN_HIGH;
  const auto field_below = static_cast<uint64_t>(leading + DOUBLE_EXPONENT_BIAS - 1);
  bits = (field_below << DOUBLE_FRACTION_BITS) + kept + (dropped > HALF ? 1 : 0);
  return true;
}

}  // namespace listio
