#pragma once

#include <cstdint>

// The binary32 and binary64 formats as the number engines take them apart: fraction bits,
// exponent biases and the bit patterns of their limits.
namespace listio {

inline constexpr int32_t DOUBLE_FRACTION_BITS = 52;
inline constexpr int32_t DOUBLE_EXPONENT_BIAS = 1023;
inline constexpr uint64_t DOUBLE_FRACTION_MASK = (uint64_t{1} << DOUBLE_FRACTION_BITS) - 1;
inline constexpr uint64_t DOUBLE_INFINITY_BITS = uint64_t{0x7FF} << DOUBLE_FRACTION_BITS;

inline constexpr int32_t FLOAT_FRACTION_BITS = 23;
inline constexpr int32_t FLOAT_EXPONENT_BIAS = 127;
inline constexpr int32_t FLOAT_MIN_EXPONENT = -126;  // of the smallest normal binary32 value
inline constexpr uint32_t FLOAT_SIGN_BIT = uint32_t{1} << 31;
inline constexpr uint32_t FLOAT_INFINITY_BITS = 0x7F800000;

}  // namespace listio
