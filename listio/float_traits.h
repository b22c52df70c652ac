#pragma once

#include <cstdint>

// The binary32 and binary64 formats as the number engines take them apart: fraction bits,
// exponent fields and biases, the sign and quiet bits and the bit patterns of their limits.
namespace listio {

inline constexpr int32_t DOUBLE_FRACTION_BITS = 52;
inline constexpr int32_t DOUBLE_EXPONENT_BIAS = 1023;
inline constexpr uint64_t DOUBLE_FRACTION_MASK = (uint64_t{1} << DOUBLE_FRACTION_BITS) - 1;
// The exponent field shifted down by the fraction bits: all ones for the infinities and NaNs.
inline constexpr uint64_t DOUBLE_EXPONENT_FIELD_MASK = 0x7FF;
inline constexpr int32_t DOUBLE_SIGN_SHIFT = 63;
inline constexpr uint64_t DOUBLE_SIGN_BIT = uint64_t{1} << DOUBLE_SIGN_SHIFT;
// Set in the fraction of a quiet NaN, clear in that of a signalling one.
inline constexpr uint64_t DOUBLE_QUIET_BIT = uint64_t{1} << (DOUBLE_FRACTION_BITS - 1);
// A normal binary64 value is (2^52 + fraction) * 2^(field - 1075), a subnormal one
// fraction * 2^-1074.
inline constexpr int32_t DOUBLE_EXPONENT_OFFSET = DOUBLE_EXPONENT_BIAS + DOUBLE_FRACTION_BITS;
inline constexpr uint64_t DOUBLE_INFINITY_BITS = DOUBLE_EXPONENT_FIELD_MASK << DOUBLE_FRACTION_BITS;

inline constexpr int32_t FLOAT_FRACTION_BITS = 23;
inline constexpr int32_t FLOAT_EXPONENT_BIAS = 127;
inline constexpr int32_t FLOAT_MIN_EXPONENT = -126;  // of the smallest normal binary32 value
inline constexpr uint32_t FLOAT_FRACTION_MASK = (uint32_t{1} << FLOAT_FRACTION_BITS) - 1;
// The exponent field shifted down by the fraction bits: all ones for the infinities and NaNs.
inline constexpr uint32_t FLOAT_EXPONENT_FIELD_MASK = 0xFF;
inline constexpr int32_t FLOAT_SIGN_SHIFT = 31;
inline constexpr uint32_t FLOAT_SIGN_BIT = uint32_t{1} << FLOAT_SIGN_SHIFT;
// Set in the fraction of a quiet NaN, clear in that of a signalling one.
inline constexpr uint32_t FLOAT_QUIET_BIT = uint32_t{1} << (FLOAT_FRACTION_BITS - 1);
// A normal binary32 value is (2^23 + fraction) * 2^(field - 150), a subnormal one
// fraction * 2^-149.
inline constexpr int32_t FLOAT_EXPONENT_OFFSET = FLOAT_EXPONENT_BIAS + FLOAT_FRACTION_BITS;
inline constexpr uint32_t FLOAT_INFINITY_BITS = FLOAT_EXPONENT_FIELD_MASK << FLOAT_FRACTION_BITS;

}  // namespace listio
