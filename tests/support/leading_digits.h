#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

#include "listio/power_tables.h"
#include "listio/real_format.h"
#include "listio/uint128.h"
#include "tests/support/powers_of_five.h"

// The 17-digit decimal conversion that defines format_real's digits: the first 18 digits of a
// single-precision value, exactly, and their rounding. format_real reaches the same seven
// digits in one product; tests/support/decimal_digits.h extends this conversion to every double.
namespace test_support {

namespace detail {

inline constexpr uint64_t DECIMAL_BASE = 10;
inline constexpr uint64_t ROUND_UP_DIGIT = 5;
inline constexpr int32_t UINT64_BITS = 64;
// floor(x * log10(2)) equals (x * LOG10_2_MULTIPLIER) >> LOG10_2_SHIFT for |x| below 1200,
// which covers every binary magnitude of a double.
inline constexpr int32_t LOG10_2_MULTIPLIER = 78913;
inline constexpr int32_t LOG10_2_SHIFT = 18;

}  // namespace detail

// Digits kept by the decimal conversion plus the one digit that decides its rounding.
inline constexpr int32_t LEADING_DIGIT_COUNT = listio::DECIMAL_DIGIT_COUNT + 1;

// The first 18 significant digits of a positive value, truncated: `leading` is
// floor(value * 10^(18 - exponent)), between 10^17 and 10^18 - 1, and the value lies in
// [10^(exponent - 1), 10^exponent).
struct LeadingDigits {
  uint64_t leading;
  int32_t exponent;
};

// leading_digits takes significands below 2^24 whose binary magnitude (bit width of the
// significand plus the binary exponent) is that of a single-precision value: from -148 (the
// smallest subnormal, 2^-149) to 128 (the largest finite value, below 2^128). Their decimal
// scale 10^k then has k from -21 to 62, within the power-of-five table.
inline constexpr uint64_t LEADING_SIGNIFICAND_LIMIT = uint64_t{1} << 24;
inline constexpr int32_t LEADING_MIN_MAGNITUDE = -148;
inline constexpr int32_t LEADING_MAX_MAGNITUDE = 128;

// A value rounded to `count` significant digits: `digits` lies in [10^(count - 1), 10^count)
// and the rounded value is 0.digits times 10^exponent.
struct RoundedDigits {
  uint64_t digits;
  int32_t exponent;
};

// The bit width of the significand plus the binary exponent: the value lies in
// [2^(magnitude - 1), 2^magnitude).
constexpr int32_t binary_magnitude(uint64_t significand, int32_t exponent) {
  return static_cast<int32_t>(std::bit_width(significand)) + exponent;
}

// n such that a value of binary magnitude `magnitude` lies in [10^(n - 1), 10^(n + 1)): the
// decimal exponent of 2^(magnitude - 1).
constexpr int32_t decimal_exponent_estimate(int32_t magnitude) {
  return (((magnitude - 1) * detail::LOG10_2_MULTIPLIER) >> detail::LOG10_2_SHIFT) + 1;
}

// The leading digits from `scaled`, which is floor(value * 10^(18 - estimate)) with 18 or 19
// digits.
constexpr LeadingDigits settle_exponent(uint64_t scaled, int32_t estimate) {
  assert(scaled >= listio::POWERS_OF_TEN[LEADING_DIGIT_COUNT - 1]);
  if (scaled >= listio::POWERS_OF_TEN[LEADING_DIGIT_COUNT]) {
    return {scaled / detail::DECIMAL_BASE, estimate + 1};
  }
  return {scaled, estimate};
}

// The leading digits of significand * 2^exponent within the limits above, with exact 64- and
// 128-bit integer arithmetic.
inline LeadingDigits leading_digits(uint64_t significand, int32_t exponent) {
  const int32_t magnitude = binary_magnitude(significand, exponent);
  assert(significand < LEADING_SIGNIFICAND_LIMIT);
  assert(magnitude >= LEADING_MIN_MAGNITUDE && magnitude <= LEADING_MAX_MAGNITUDE);
  const int32_t estimate = decimal_exponent_estimate(magnitude);
  const int32_t scale = LEADING_DIGIT_COUNT - estimate;
  uint64_t scaled = 0;
  if (scale >= 0) {
    // value * 10^scale = significand * 5^scale * 2^(exponent + scale); the product has at most
    // 24 + 144 bits and the result fits 64 bits.
    const auto& pow5 = POW5_TABLE[static_cast<size_t>(scale)];
    const listio::Uint128 low = listio::Uint128{significand} * pow5[0];
    const listio::Uint128 middle =
        listio::Uint128{significand} * pow5[1] + (low >> detail::UINT64_BITS);
    const uint64_t high =
        significand * pow5[2] + static_cast<uint64_t>(middle >> detail::UINT64_BITS);
    const int32_t shift = exponent + scale;
    if (shift >= 0) {
      scaled = static_cast<uint64_t>(low) << shift;
    } else if (-shift < detail::UINT64_BITS) {
      const listio::Uint128 window =
          (listio::Uint128{static_cast<uint64_t>(middle)} << detail::UINT64_BITS) |
          static_cast<uint64_t>(low);
      scaled = static_cast<uint64_t>(window >> -shift);
    } else {
      const listio::Uint128 window =
          (listio::Uint128{high} << detail::UINT64_BITS) | static_cast<uint64_t>(middle);
      scaled = static_cast<uint64_t>(window >> (-shift - detail::UINT64_BITS));
    }
  } else {
    // value / 10^j = (significand * 2^(exponent - j)) / 5^j with j = -scale at most 21; the
    // value is at least 10^(17 + j), so exponent >= j, and below 2^128.
    const int32_t down = -scale;
    const listio::Uint128 numerator = listio::Uint128{significand} << (exponent - down);
    scaled = static_cast<uint64_t>(numerator / POW5_TABLE[static_cast<size_t>(down)][0]);
  }
  return settle_exponent(scaled, estimate);
}

// Rounds `value`, `width` (at most 19) digits long, to its first `count` digits on the digit
// that follows them: 5 or more adds one, a carry out of the first digit gives 10^(count - 1)
// and one more in the exponent.
constexpr RoundedDigits round_digits(uint64_t value, int32_t width, int32_t exponent,
                                     int32_t count) {
  const uint64_t with_next = value / listio::POWERS_OF_TEN[static_cast<size_t>(width - count - 1)];
  uint64_t kept = with_next / detail::DECIMAL_BASE;
  if (with_next % detail::DECIMAL_BASE >= detail::ROUND_UP_DIGIT) {
    ++kept;
  }
  if (kept == listio::POWERS_OF_TEN[static_cast<size_t>(count)]) {
    return {listio::POWERS_OF_TEN[static_cast<size_t>(count - 1)], exponent + 1};
  }
  return {kept, exponent};
}

}  // namespace test_support
