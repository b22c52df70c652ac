/*
 * Settles zero and extreme exponents directly; other input goes through the 80-bit steps.
 */
#include "listio/exact_conversion.h"

#include <bit>
#include <cstdint>

#include "listio/extended_real.h"

namespace listio {

DoubleResult convert_exactly(Uint128 integer, int64_t exponent) {
  // Tested before the exponent, so 0 with exponent 6000 gives zero, not infinity.
  if (integer == 0) {
    return {};
  }
  if (exponent > MAX_DECIMAL_EXPONENT) {
    return {std::bit_cast<double>(DOUBLE_INFINITY_BITS), DoubleStatus::OVERFLOW};
  }
  if (exponent < -MAX_DECIMAL_EXPONENT) {
    return {0.0, DoubleStatus::UNDERFLOW};
  }
  // The range checks above keep this narrowing lossless.
  return round_to_double(
      scale_by_power_of_ten(digits_to_extended(integer), static_cast<int32_t>(exponent)));
}

}  // namespace listio
