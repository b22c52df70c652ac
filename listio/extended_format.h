#pragma once

#include <cstdint>

// Nonnegative values of the extended format used while a decimal text is converted: an 80-bit
// significand and a 15-bit biased exponent. The sign is kept by the caller. The arithmetic on
// them is in listio/extended_real.h.
namespace listio {

inline constexpr int32_t EXTENDED_EXPONENT_BIAS = 16383;
inline constexpr int32_t EXTENDED_SIGNIFICAND_BITS = 80;
// Exponent field of infinity; finite values use 0 to 0x7FFE.
inline constexpr int32_t EXTENDED_EXPONENT_INFINITY = 0x7FFF;
// The explicit leading bit of a normalized significand (bit 79), as a bit of `high`.
inline constexpr uint64_t EXTENDED_LEADING_BIT = uint64_t{1} << 63;

// A value with exponent field E (1 to 0x7FFE) and significand S is S * 2^(E - 16383 - 79);
// bit 79 of S is set when the value is normalized. Exponent field 0 holds zero (S = 0) or a
// subnormal value S * 2^(1 - 16383 - 79). Exponent field 0x7FFF with S = 2^79 is infinity.
struct ExtendedReal {
  uint64_t high = 0;      // significand bits 16 to 79
  uint16_t low = 0;       // significand bits 0 to 15
  uint16_t exponent = 0;  // biased exponent field, 0 to 0x7FFF

  friend constexpr bool operator==(const ExtendedReal&, const ExtendedReal&) = default;
};

inline constexpr ExtendedReal EXTENDED_INFINITY = {EXTENDED_LEADING_BIT, 0,
                                                   EXTENDED_EXPONENT_INFINITY};

}  // namespace listio
