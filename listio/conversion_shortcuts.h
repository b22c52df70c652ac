#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "listio/double_estimate.h"
#include "listio/exact_conversion.h"
#include "listio/extended_real.h"
#include "listio/float_traits.h"
#include "listio/power_tables.h"
#include "listio/uint128.h"

// The shortcuts of the conversion, in the order it tries them. Each takes a magnitude N * 10^E,
// N not 0, for the numbers its conditions admit, and gives what convert_exactly and the checks
// give for it, bit for bit: the binary32 value (as a float or its bits), or BEYOND_SINGLE_RANGE
// for a magnitude beyond the single-precision range within the binary64 range. A shortcut that
// declines returns false and has changed nothing. The proofs cite the error budget written in
// listio/exact_conversion.h as (X) and (D). N may keep its trailing zeros: the conditions on N,
// E and the count of N's digits hold for N with its zeros dropped wherever a proof needs them,
// since the product and the magnitude bounds are the same and dropping zeros raises E by less
// than a product below 2^53 allows. The tests and the fuzzer compare the whole conversion with
// the exact path.
namespace listio {

// The bits a shortcut gives for a magnitude beyond the single-precision range (those of
// infinity): the text is refused with REAL_MATH_OVERFLOW.
inline constexpr uint32_t BEYOND_SINGLE_RANGE = FLOAT_INFINITY_BITS;

// Digit values N below 2^24 with decimal exponents -1 to -7 are converted with one product by
// an entry of the negative table; by (D) the binary64 result lies within a relative 2^-51.9 of
// N / 10^k. N / 10^k is never a binary32 tie (a dyadic N / 10^k has fewer than 24 significant
// bits), and it lies at least a relative 1 / (10^k * 2^25) >= 2^-48.3 from every binary32 tie,
// so the binary32 result is N / 10^k rounded to nearest: the quotient of the exactly
// representable single-precision operands, which IEEE division rounds once.
inline constexpr int32_t MAX_QUOTIENT_EXPONENT = 7;
inline constexpr uint64_t QUOTIENT_DIVIDEND_LIMIT = uint64_t{1} << 24;
inline constexpr std::array<float, MAX_QUOTIENT_EXPONENT + 1> QUOTIENT_DIVISORS = {
    1.0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};

inline bool single_quotient(uint64_t integer, int64_t exponent, float& value) {
  if (exponent >= 0 || exponent < -MAX_QUOTIENT_EXPONENT || integer >= QUOTIENT_DIVIDEND_LIMIT) {
    return false;
  }
  value = static_cast<float>(static_cast<int32_t>(integer)) /
          QUOTIENT_DIVISORS[static_cast<size_t>(-exponent)];
  return true;
}

// Decimal exponents from 0 to MAX_EXACT_EXPONENT use only the factors 10^1 to 10^8, whose
// significand words 0 to 2 are zero. A digit value below 2^53 has zero low words as well, so
// every word pair of each product is formed: when N * 10^E is below 2^53 too, nothing is
// truncated or rounded and the binary64 result is N * 10^E exactly, which the conversion to
// binary32 rounds once.
inline constexpr int32_t MAX_EXACT_EXPONENT = 15;
inline constexpr uint64_t EXACT_LIMIT = uint64_t{1} << (DOUBLE_FRACTION_BITS + 1);
// The largest digit value N for which N * 10^E stays below 2^53.
inline constexpr std::array<uint64_t, MAX_EXACT_EXPONENT + 1> EXACT_DIGIT_LIMITS = [] {
  std::array<uint64_t, MAX_EXACT_EXPONENT + 1> limits{};
  for (size_t i = 0; i < limits.size(); ++i) {
    limits[i] = (EXACT_LIMIT - 1) / POWERS_OF_TEN[i];
  }
  return limits;
}();

inline bool exact_product(uint64_t integer, int64_t exponent, float& value) {
  if (exponent < 0 || exponent > MAX_EXACT_EXPONENT ||
      integer > EXACT_DIGIT_LIMITS[static_cast<size_t>(exponent)]) {
    return false;
  }
  const uint64_t product = integer * POWERS_OF_TEN[static_cast<size_t>(exponent)];
  value = static_cast<float>(static_cast<int64_t>(product));
  return true;
}

// A magnitude below 10^-46 gives zero: by (D) the binary64 result stays within a relative
// 2^-51.9 of it, far below the smallest binary32 tie 2^-150 (about 7e-46). `count` digits bound
// N by 10^count.
inline constexpr int32_t ZERO_DECADE = -46;

inline bool vanishing(int32_t count, int64_t exponent, uint32_t& bits) {
  if (count + exponent > ZERO_DECADE) {
    return false;
  }
  bits = 0;
  return true;
}

// Products N * 10^E below 2^64 with E from 0 to 19 (MAX_DIGITS_IN_64_BITS), beyond the reach of
// exact_product, are formed exactly by the 80-bit path as well, whatever trailing zeros are
// dropped first: the table entries of 10^1 to 10^27 are the exact powers, and every partial
// product is below 2^64. A word pair (a, b) left out of a product (a + b below 4) is nonzero only
// when the factors have 65 - 16a and 65 - 16b significant bits or more, at least 82 together,
// where a product below 2^64 leaves them at most 65; and the 64-bit result needs no rounding. So
// convert_exactly gives the cut of N * 10^E, normalized as the digit value N * 10^E would be.
inline bool exact_wide_product(uint64_t integer, int64_t exponent, uint32_t& bits) {
  if (exponent < 0 || exponent > MAX_DIGITS_IN_64_BITS ||
      integer > UINT64_MAX / POWERS_OF_TEN[static_cast<size_t>(exponent)]) {
    return false;
  }
  const uint64_t product = integer * POWERS_OF_TEN[static_cast<size_t>(exponent)];
  bits = round_to_float_bits(
      std::bit_cast<uint64_t>(round_to_double(digits_to_extended(product)).value));
  return true;
}

// Any other digit value N below 2^64 with a magnitude N * 10^E up to 10^39 is estimated in
// binary64 as N times the nearest binary64 10^E: the conversion of N, the power and the product
// each round once, which leaves the estimate within 3.01 units in its last place of N * 10^E.
// By (D) the conversion's binary64 result lies within 1.01 units in its own last place, at most
// 2.02 units in the estimate's. Unless the estimate lies within ESTIMATE_MARGIN units of a
// binary32 tie, no tie lies between any two of them, and the binary32 result is the estimate
// rounded to nearest. Estimates more than 4 * ESTIMATE_MARGIN units above the single range bound
// leave the result above it too; those near the bound take the long way.
inline constexpr int32_t ESTIMATE_DECADE = 39;
inline constexpr uint64_t ESTIMATE_MARGIN = 16;
// Estimates this far below the single-precision range bound leave the result below it too, and
// estimates this far above it leave the result above it: beyond the single range.
inline constexpr uint64_t ESTIMATE_CEILING = SINGLE_RANGE_BOUND - 1 - 4 * ESTIMATE_MARGIN;
inline constexpr uint64_t ESTIMATE_BEYOND = SINGLE_RANGE_BOUND + 4 * ESTIMATE_MARGIN;

// True when the bits below the last place of the binary32 result lie within ESTIMATE_MARGIN of
// half that place: from half - margin to half + margin.
constexpr bool near_half(uint64_t dropped, uint64_t half) {
  return dropped - (half - ESTIMATE_MARGIN) <= 2 * ESTIMATE_MARGIN;
}

inline bool clear_estimate(uint64_t integer, int32_t count, int64_t exponent, uint32_t& bits) {
  if (count + exponent > ESTIMATE_DECADE || exponent < DOUBLE_POWERS_FIRST ||
      exponent > DOUBLE_POWERS_LAST) {
    return false;
  }
  const double estimate = static_cast<double>(integer) *
                          DOUBLE_POWERS[static_cast<size_t>(exponent - DOUBLE_POWERS_FIRST)];
  const uint64_t estimate_bits = std::bit_cast<uint64_t>(estimate);
  if (estimate_bits > ESTIMATE_CEILING) {
    if (estimate_bits > ESTIMATE_BEYOND) {
      bits = BEYOND_SINGLE_RANGE;
      return true;
    }
    return false;
  }
  const auto field = static_cast<int32_t>(estimate_bits >> DOUBLE_FRACTION_BITS);
  if (field >= SMALLEST_NORMAL_FLOAT_FIELD) {
    // A normal result: the binary64 fraction bits below the binary32 fraction.
    if (near_half(estimate_bits & ((uint64_t{1} << DROPPED_FRACTION_BITS) - 1), DROPPED_HALF)) {
      return false;  // too near a binary32 tie to tell
    }
    // Rounded to nearest, clear of a tie; a carry may reach the exponent field, as it should.
    bits =
        static_cast<uint32_t>(((estimate_bits + DROPPED_HALF) >> DROPPED_FRACTION_BITS) - REBIAS);
    return true;
  }
  // A subnormal result, whose last place is 2^-149: more significand bits are dropped.
  const int32_t below = DROPPED_FRACTION_BITS + SMALLEST_NORMAL_FLOAT_FIELD - field;
  if (below > DOUBLE_FRACTION_BITS + 1) {
    bits = 0;  // below 2^-151, clear of the smallest tie 2^-150
    return true;
  }
  const uint64_t significand =
      (estimate_bits & DOUBLE_FRACTION_MASK) | (uint64_t{1} << DOUBLE_FRACTION_BITS);
  const uint64_t half = uint64_t{1} << (below - 1);
  if (near_half(significand & ((uint64_t{1} << below) - 1), half)) {
    return false;  // too near a binary32 tie to tell
  }
  // Rounded to nearest, clear of a tie; a carry to 2^23 gives the smallest normal value.
  bits = static_cast<uint32_t>((significand + half) >> below);
  return true;
}

// N * 10^E is at least 10^(count - 1 + E). From 10^39 up it is beyond the single range, and by
// (D) so is the conversion's binary64 result. Below 10^308 (count + E at most 308) that result
// is finite, so there is no binary64 overflow to report first.
inline constexpr int32_t BEYOND_DECADE = 39;
inline constexpr int32_t DOUBLE_DECADE = 308;

inline bool beyond_single(int32_t count, int64_t exponent, uint32_t& bits) {
  if (count - 1 + exponent < BEYOND_DECADE || count + exponent > DOUBLE_DECADE) {
    return false;
  }
  bits = BEYOND_SINGLE_RANGE;
  return true;
}

// Any other N with an exponent of the tables: the binary64 result of the exact path when an
// estimate to 128 bits tells it (estimate_double_bits), then the range check and the rounding to
// binary32. That result is normal, never a binary64 overflow. This takes the numbers near a
// binary32 tie that clear_estimate cannot tell, unless they lie next to a point where the exact
// path's cut to binary64 changes.
//
// N from 2^64 up: the exact path scales only the top 64 bits (scale_by_power_of_ten clears the
// rest), so its products and its cut to binary64 are those of the top 64 bits, N >> s, with the
// exponent moved by s. Its binary64 result is that of (N >> s) * 10^E times 2^s, a normal value
// whatever s (N * 10^E lies from 10^-45 to below 10^63), and the estimate tells it likewise.
// For E = 0 the exact path takes every bit of N, and the shortcut declines (N below 2^64 with
// E = 0 is exact_wide_product's).
inline bool wide_estimate(Uint128 integer, int64_t exponent, uint32_t& bits) {
  if (exponent == 0) {
    return false;
  }
  const auto high = static_cast<uint64_t>(integer >> detail::UINT128_HALF_BITS);
  const int32_t shift = high == 0 ? 0 : detail::UINT128_HALF_BITS - std::countl_zero(high);
  uint64_t double_bits = 0;
  if (!estimate_double_bits(static_cast<uint64_t>(integer >> shift), exponent, double_bits)) {
    return false;
  }
  double_bits += static_cast<uint64_t>(shift) << DOUBLE_FRACTION_BITS;
  bits = double_bits > SINGLE_RANGE_BOUND ? BEYOND_SINGLE_RANGE : round_to_float_bits(double_bits);
  return true;
}

}  // namespace listio
