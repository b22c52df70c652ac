#include "listio/exact_conversion.h"

#include <bit>
#include <cstdint>

#include "listio/extended_real.h"

namespace listio {

DoubleResult convert_exactly(Uint128 integer, int64_t exponent) {
  if (integer == 0) {
    return {};
  }
  if (exponent > MAX_DECIMAL_EXPONENT) {
    return {std::bit_cast<double>(DOUBLE_INFINITY_BITS), DoubleStatus::OVERFLOW};
  }
  if (exponent < -MAX_DECIMAL_EXPONENT) {
    return {0.0, DoubleStatus::UNDERFLOW};
  }
  if (exponent > -SMALL_DECIMAL_EXPONENT_LIMIT && exponent < SMALL_DECIMAL_EXPONENT_LIMIT) {
    // The digits' value lies between 1 and 2^80 and the power between 10^-63 and 10^63: the
    // products meet neither end of the extended range and the result is a normal binary64 value.
    const uint64_t bits = normal_double_bits(
        scale_by_small_power_of_ten(digits_to_extended(integer), static_cast<int32_t>(exponent)));
    return {std::bit_cast<double>(bits), DoubleStatus::EXACT_OR_ROUNDED};
  }
  return round_to_double(
      scale_by_power_of_ten(digits_to_extended(integer), static_cast<int32_t>(exponent)));
}

}  // namespace listio
