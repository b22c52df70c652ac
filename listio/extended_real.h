#pragma once

#include <bit>
#include <cstdint>

#include "listio/extended_format.h"
#include "listio/float_traits.h"
#include "listio/power_tables.h"
#include "listio/uint128.h"

// The arithmetic of the conversion on extended values: the exact value of the digits, the
// product, the scaling by a power of ten and the rounding to binary64. They reproduce the
// conversion's own truncations bit for bit and use integer arithmetic only, so they never raise
// a floating-point exception.
namespace listio {

// How the binary64 result of round_to_double relates to the extended value.
enum class DoubleStatus {
  EXACT_OR_ROUNDED,  // a normal binary64 value, or zero from zero
  OVERFLOW,          // the magnitude is beyond the binary64 range; the value is infinity
  UNDERFLOW,         // a nonzero magnitude became a subnormal binary64 value or zero
};

struct DoubleResult {
  double value = 0.0;
  DoubleStatus status = DoubleStatus::EXACT_OR_ROUNDED;
};

namespace detail {

inline constexpr int32_t SIGNIFICAND_WORD_BITS =
    16;  // a significand is five words, word 0 the lowest
inline constexpr uint64_t SIGNIFICAND_WORD_MASK = 0xFFFF;
inline constexpr int32_t TWO_WORD_BITS = 2 * SIGNIFICAND_WORD_BITS;
inline constexpr uint64_t TWO_WORD_MASK = 0xFFFFFFFF;
inline constexpr int32_t ACCUMULATOR_BITS = 96;
inline constexpr uint32_t ROUNDING_HALF = 0x8000;
// Sum of two exponent fields above which a product is infinite (three times the bias).
inline constexpr int32_t PRODUCT_EXPONENT_LIMIT = 49149;
// Sum of two exponent fields at or below which a product is zero (the bias less 64).
inline constexpr int32_t PRODUCT_EXPONENT_FLOOR = 16319;
// What the sum of two exponent fields exceeds the product's field by when bit 95 of the
// accumulator is set.
inline constexpr int32_t PRODUCT_EXPONENT_OFFSET = EXTENDED_EXPONENT_BIAS - 1;

inline constexpr int32_t DOUBLE_MAX_EXPONENT = 1024;   // unbiased exponents from here overflow
inline constexpr int32_t DOUBLE_MIN_EXPONENT = -1023;  // unbiased exponents to here are subnormal
// Unbiased exponents below this give zero.
inline constexpr int32_t DOUBLE_ZERO_EXPONENT = -1076;
// Significand bits 79 to 27 are kept; in `high` they are bits 63 to 11.
inline constexpr int32_t DOUBLE_CUT_SHIFT =
    EXTENDED_SIGNIFICAND_BITS - SIGNIFICAND_WORD_BITS - (DOUBLE_FRACTION_BITS + 1);
// Significand bit 26, the highest discarded bit, and bits 16 to 24, as bits of `high`.
inline constexpr uint64_t DOUBLE_HALF_BIT = uint64_t{1} << (DOUBLE_CUT_SHIFT - 1);
inline constexpr uint64_t DOUBLE_STICKY_MASK = (uint64_t{1} << (DOUBLE_CUT_SHIFT - 2)) - 1;

constexpr Uint128 significand_of(const ExtendedReal& x) {
  return Uint128{x.high} << SIGNIFICAND_WORD_BITS | x.low;
}

// Leading zero bits of a 96-bit accumulator; 96 when it is zero.
constexpr int32_t leading_zeros(Uint128 accumulator) {
  const auto upper = static_cast<uint64_t>(accumulator >> (ACCUMULATOR_BITS - UINT128_HALF_BITS));
  if (upper != 0) {
    return std::countl_zero(upper);
  }
  return UINT128_HALF_BITS + std::countl_zero(static_cast<uint32_t>(accumulator));
}

constexpr ExtendedReal make_extended(Uint128 significand, int32_t exponent) {
  return {static_cast<uint64_t>(significand >> SIGNIFICAND_WORD_BITS),
          static_cast<uint16_t>(significand), static_cast<uint16_t>(exponent)};
}

// The 96-bit accumulator of a product, as its bits 32 to 95 and its bits 0 to 31.
struct Accumulator {
  uint64_t high;
  uint32_t low;
};

// The 96-bit accumulator of the product of two significands split into five 16-bit words:
// the sum of word(x, a) * word(y, b) * 2^(16 * (a + b - 4)) over the pairs with a + b >= 4.
// Pairs with a + b < 4 are never formed, so this is the top of the full 160-bit product with
// their contribution (and its carries) cut off. Row r (the pairs with a + b = 4 + r) is added
// as 32-bit additions at words r and r + 1 whose carries add 1 to word r + 2, wrapping within
// that word; but that word is still zero when row r is added and a row carries at most four
// times, so it never wraps and the accumulator is the exact sum of the formed pairs.
constexpr Accumulator truncated_product(ExtendedReal x, ExtendedReal y) {
  // `high` holds words 1 to 4; its product P counts pair (a, b) at 2^(16 * (a + b - 2)), so
  // the accumulator is P / 2^32 less the unformed pairs (1, 1), (1, 2) and (2, 1), plus the
  // pairs (0, 4) and (4, 0). The unformed pairs lie in the product of the halves holding words
  // 1 and 2, together with the formed pair (2, 2); that product agrees with P in its low 32
  // bits, so both lose the same fraction when divided by 2^32.
  const Uint128 words_1_to_4 = Uint128{x.high} * y.high;
  const auto top = static_cast<uint64_t>(words_1_to_4 >> UINT128_HALF_BITS);
  const auto bottom = static_cast<uint64_t>(words_1_to_4);
  const uint64_t x_words_1_2 = x.high & TWO_WORD_MASK;
  const uint64_t y_words_1_2 = y.high & TWO_WORD_MASK;
  const uint64_t words_1_2 = x_words_1_2 * y_words_1_2;
  const uint64_t pair_2_2 =
      (x_words_1_2 >> SIGNIFICAND_WORD_BITS) * (y_words_1_2 >> SIGNIFICAND_WORD_BITS);
  const int32_t word_4_shift = 3 * SIGNIFICAND_WORD_BITS;
  const uint64_t word_0_pairs =
      uint64_t{x.low} * (y.high >> word_4_shift) + uint64_t{y.low} * (x.high >> word_4_shift);
  // The accumulator is top * 2^32 + middle, and middle lies between -2^32 and 2^35.
  const int64_t middle = static_cast<int64_t>(bottom >> TWO_WORD_BITS) -
                         static_cast<int64_t>(words_1_2 >> TWO_WORD_BITS) +
                         static_cast<int64_t>(pair_2_2) + static_cast<int64_t>(word_0_pairs);
  return {top + static_cast<uint64_t>(middle >> TWO_WORD_BITS), static_cast<uint32_t>(middle)};
}

constexpr Uint128 accumulator_value(Accumulator accumulator) {
  return Uint128{accumulator.high} << TWO_WORD_BITS | accumulator.low;
}

// The last steps of a product: the accumulator (leading bit at bit 95, or shifted into
// subnormal form with exponent 0) is rounded up only when its low 16 bits are above 0x8000;
// the result is infinite from exponent 0x7FFF up.
constexpr ExtendedReal round_accumulator(Uint128 accumulator, int32_t exponent) {
  const bool round_up = (accumulator & SIGNIFICAND_WORD_MASK) > ROUNDING_HALF;
  Uint128 significand = (accumulator >> SIGNIFICAND_WORD_BITS) + (round_up ? 1 : 0);
  if (significand >> EXTENDED_SIGNIFICAND_BITS != 0) {
    significand >>= 1;  // the carry left 2^80: the significand is 2^79
    ++exponent;
  }
  if (exponent >= EXTENDED_EXPONENT_INFINITY) {
    return EXTENDED_INFINITY;
  }
  return make_extended(significand, exponent);
}

// Significand bits 79 to 27 rounded by the conversion's rule: one is added at bit 27 when bit
// 26 is set and any of bits 0 to 24 is set. Bit 25 is never consulted. The result may be 2^53.
constexpr uint64_t cut_to_double(uint64_t high, uint16_t low) {
  const uint64_t kept = high >> DOUBLE_CUT_SHIFT;
  const bool up = (high & DOUBLE_HALF_BIT) != 0 && ((high & DOUBLE_STICKY_MASK) | low) != 0;
  return up ? kept + 1 : kept;
}

}  // namespace detail

// Product of two extended magnitudes, as the conversion forms it: the significands' product is
// truncated to the word pairs of truncated_product, normalized, and rounded up only when the
// 16 bits below the result are above 0x8000 (exactly 0x8000 is cut). Infinite when a factor is
// infinite or the exponent grows past 0x7FFE; zero or subnormal when it falls below the range.
constexpr ExtendedReal multiply_extended(ExtendedReal x, ExtendedReal y) {
  if (x.exponent == EXTENDED_EXPONENT_INFINITY || y.exponent == EXTENDED_EXPONENT_INFINITY) {
    return EXTENDED_INFINITY;
  }
  int32_t exponent = x.exponent + y.exponent;
  if (exponent > detail::PRODUCT_EXPONENT_LIMIT) {
    return EXTENDED_INFINITY;
  }
  if (exponent <= detail::PRODUCT_EXPONENT_FLOOR) {
    return {};
  }
  if (x.exponent == 0 || y.exponent == 0) {
    // A subnormal factor counts with the exponent field 1.
    if ((x.exponent == 0 && x.high == 0 && x.low == 0) ||
        (y.exponent == 0 && y.high == 0 && y.low == 0)) {
      return {};
    }
    exponent += (x.exponent == 0 ? 1 : 0) + (y.exponent == 0 ? 1 : 0);
  }
  Uint128 accumulator = detail::accumulator_value(detail::truncated_product(x, y));
  exponent -= detail::PRODUCT_EXPONENT_OFFSET;
  if (accumulator == 0) {
    exponent = 0;  // shifting finds no leading bit and stops at exponent 0
  } else if (exponent > 0) {
    const int32_t zeros = detail::leading_zeros(accumulator);
    const int32_t shift = zeros < exponent ? zeros : exponent;
    accumulator <<= shift;
    exponent -= shift;
  }
  if (exponent <= 0) {
    const int32_t shift = 1 - exponent;
    if (shift >= detail::ACCUMULATOR_BITS) {
      accumulator = accumulator != 0 ? 1 : 0;
    } else {
      const Uint128 lost = accumulator & ((Uint128{1} << shift) - 1);
      accumulator = accumulator >> shift | (lost != 0 ? 1 : 0);
    }
    exponent = 0;
  }
  return detail::round_accumulator(accumulator, exponent);
}

// The extended value of the integer that the significant digits form (below 2^80), exactly,
// normalized; zero for 0.
constexpr ExtendedReal digits_to_extended(Uint128 integer) {
  // The exponent field of an integer whose bit 79 is its leading bit.
  constexpr int32_t INTEGER_EXPONENT = EXTENDED_EXPONENT_BIAS + EXTENDED_SIGNIFICAND_BITS - 1;
  const auto high = static_cast<uint64_t>(integer >> detail::UINT128_HALF_BITS);
  if (high == 0) {
    const auto value = static_cast<uint64_t>(integer);
    if (value == 0) {
      return {};
    }
    const int32_t zeros = std::countl_zero(value);
    const int32_t field = INTEGER_EXPONENT - detail::SIGNIFICAND_WORD_BITS - zeros;
    return {value << zeros, 0, static_cast<uint16_t>(field)};
  }
  const int32_t shift =
      detail::leading_zeros(integer) - (detail::ACCUMULATOR_BITS - EXTENDED_SIGNIFICAND_BITS);
  return detail::make_extended(integer << shift, INTEGER_EXPONENT - shift);
}

namespace detail {

inline constexpr int32_t OCTAL_DIGIT_BITS = 3;
inline constexpr uint32_t OCTAL_DIGIT_MASK = (uint32_t{1} << OCTAL_DIGIT_BITS) - 1;

// Multiplies by the table power of each nonzero octal digit of `magnitude`, lowest first.
constexpr ExtendedReal multiply_powers(ExtendedReal x, const PowerTable& table,
                                       uint32_t magnitude) {
  for (const ExtendedReal* place = table.data(); magnitude != 0;
       place += POWERS_PER_OCTAL_DIGIT, magnitude >>= OCTAL_DIGIT_BITS) {
    const uint32_t digit = magnitude & OCTAL_DIGIT_MASK;
    if (digit != 0) {
      x = multiply_extended(x, place[digit - 1]);
    }
  }
  return x;
}

}  // namespace detail

// `x` times 10^exponent, |exponent| at most 5200 (MAX_DECIMAL_EXPONENT of the conversion):
// unchanged for 0; otherwise the low 16 significand bits are cleared and one table power per
// nonzero octal digit of |exponent| is multiplied in with multiply_extended, from the lowest
// digit up.
constexpr ExtendedReal scale_by_power_of_ten(ExtendedReal x, int32_t exponent) {
  if (exponent == 0) {
    return x;
  }
  x.low = 0;  // only the top 64 bits of the digits' value take part
  return exponent > 0
             ? detail::multiply_powers(x, POSITIVE_POWERS, static_cast<uint32_t>(exponent))
             : detail::multiply_powers(x, NEGATIVE_POWERS, static_cast<uint32_t>(-exponent));
}

// The binary64 value of an extended magnitude. The significand is cut to 53 bits by the rule of
// detail::cut_to_double (not round to nearest: a discarded part of one half, or of one half
// plus less than 2^25 units of bit 0, is cut). Unbiased exponents from 1024 up overflow (the
// value is then infinity); from -1023 down the value is subnormal, obtained by applying the
// same rule to the unrounded significand shifted to the subnormal's last place 2^-1074, or zero
// below -1076. The exponent tested is the one after a carry out of bit 79.
constexpr DoubleResult round_to_double(ExtendedReal x) {
  if (x.exponent == 0) {
    const bool zero = x.high == 0 && x.low == 0;
    return {0.0, zero ? DoubleStatus::EXACT_OR_ROUNDED : DoubleStatus::UNDERFLOW};
  }
  const int32_t unrounded_exponent = x.exponent - EXTENDED_EXPONENT_BIAS;
  int32_t exponent = unrounded_exponent;
  uint64_t kept = detail::cut_to_double(x.high, x.low);
  if (kept >> (DOUBLE_FRACTION_BITS + 1) != 0) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent < detail::DOUBLE_ZERO_EXPONENT) {
    return {0.0, DoubleStatus::UNDERFLOW};
  }
  if (exponent <= detail::DOUBLE_MIN_EXPONENT) {
    // The subnormal's last place is 2^-1074, bit 27 once the significand is shifted right by
    // -1022 minus the unrounded exponent (1 to 55 bits here).
    const int32_t shift = detail::DOUBLE_MIN_EXPONENT + 1 - unrounded_exponent;
    const ExtendedReal shifted = detail::make_extended(detail::significand_of(x) >> shift, 0);
    return {std::bit_cast<double>(detail::cut_to_double(shifted.high, shifted.low)),
            DoubleStatus::UNDERFLOW};
  }
  if (exponent >= detail::DOUBLE_MAX_EXPONENT) {
    return {std::bit_cast<double>(DOUBLE_INFINITY_BITS), DoubleStatus::OVERFLOW};
  }
  const auto biased = static_cast<uint64_t>(exponent + DOUBLE_EXPONENT_BIAS);
  return {std::bit_cast<double>(biased << DOUBLE_FRACTION_BITS | (kept & DOUBLE_FRACTION_MASK)),
          DoubleStatus::EXACT_OR_ROUNDED};
}

}  // namespace listio
