#pragma once

#include <compare>
#include <concepts>
#include <cstdint>

// 128-bit unsigned arithmetic: the compiler's own type where it has one (64-bit GCC and Clang),
// elsewhere (32-bit targets) PortableUint128, two 64-bit halves with the operations the
// conversions use. Both wrap modulo 2^128 and shift by 0 to 127 bits.
namespace listio {

namespace detail {
inline constexpr int32_t UINT128_HALF_BITS = 64;  // the bits of either half of a 128-bit value
}  // namespace detail

// Two 64-bit halves, the low one first. Every operation is constexpr, so that tables built at
// compile time can use it.
struct PortableUint128 {
  uint64_t low = 0;
  uint64_t high = 0;

  constexpr PortableUint128() = default;
  // Implicit, as the conversion of an integer to the built-in type is.
  constexpr PortableUint128(uint64_t value) : low(value) {}
  constexpr PortableUint128(uint64_t high_half, uint64_t low_half)
      : low(low_half), high(high_half) {}

  // The low bits, as a cast of the built-in type gives them.
  template <std::integral Integer>
  constexpr explicit operator Integer() const {
    return static_cast<Integer>(low);
  }

  friend constexpr bool operator==(PortableUint128 x, PortableUint128 y) = default;
  friend constexpr std::strong_ordering operator<=>(PortableUint128 x, PortableUint128 y) {
    return x.high != y.high ? x.high <=> y.high : x.low <=> y.low;
  }

  friend constexpr PortableUint128 operator+(PortableUint128 x, PortableUint128 y) {
    const uint64_t sum = x.low + y.low;
    return {x.high + y.high + (sum < x.low ? 1 : 0), sum};
  }
  friend constexpr PortableUint128 operator-(PortableUint128 x, PortableUint128 y) {
    return {x.high - y.high - (x.low < y.low ? 1 : 0), x.low - y.low};
  }
  friend constexpr PortableUint128 operator*(PortableUint128 x, PortableUint128 y);
  friend constexpr PortableUint128 operator/(PortableUint128 x, PortableUint128 y);
  friend constexpr PortableUint128 operator%(PortableUint128 x, PortableUint128 y);

  friend constexpr PortableUint128 operator|(PortableUint128 x, PortableUint128 y) {
    return {x.high | y.high, x.low | y.low};
  }
  friend constexpr PortableUint128 operator&(PortableUint128 x, PortableUint128 y) {
    return {x.high & y.high, x.low & y.low};
  }

  template <std::integral Count>
  friend constexpr PortableUint128 operator<<(PortableUint128 x, Count count) {
    const auto bits = static_cast<int32_t>(count);
    if (bits == 0) {
      return x;
    }
    if (bits >= detail::UINT128_HALF_BITS) {
      return {x.low << (bits - detail::UINT128_HALF_BITS), 0};
    }
    return {x.high << bits | x.low >> (detail::UINT128_HALF_BITS - bits), x.low << bits};
  }
  template <std::integral Count>
  friend constexpr PortableUint128 operator>>(PortableUint128 x, Count count) {
    const auto bits = static_cast<int32_t>(count);
    if (bits == 0) {
      return x;
    }
    if (bits >= detail::UINT128_HALF_BITS) {
      return {0, x.high >> (bits - detail::UINT128_HALF_BITS)};
    }
    return {x.high >> bits, x.low >> bits | x.high << (detail::UINT128_HALF_BITS - bits)};
  }

  constexpr PortableUint128& operator+=(PortableUint128 y) { return *this = *this + y; }
  constexpr PortableUint128& operator-=(PortableUint128 y) { return *this = *this - y; }
  constexpr PortableUint128& operator*=(PortableUint128 y) { return *this = *this * y; }
  constexpr PortableUint128& operator/=(PortableUint128 y) { return *this = *this / y; }
  constexpr PortableUint128& operator%=(PortableUint128 y) { return *this = *this % y; }
  constexpr PortableUint128& operator|=(PortableUint128 y) { return *this = *this | y; }
  constexpr PortableUint128& operator&=(PortableUint128 y) { return *this = *this & y; }
  template <std::integral Count>
  constexpr PortableUint128& operator<<=(Count count) {
    return *this = *this << count;
  }
  template <std::integral Count>
  constexpr PortableUint128& operator>>=(Count count) {
    return *this = *this >> count;
  }
  constexpr PortableUint128& operator++() { return *this = *this + 1; }
  constexpr PortableUint128& operator--() { return *this = *this - 1; }
};

// The full product of two 64-bit factors, from four 32-bit products.
constexpr PortableUint128 portable_product(uint64_t x, uint64_t y) {
  constexpr int32_t QUARTER_BITS = 32;
  constexpr uint64_t QUARTER_MASK = 0xFFFFFFFF;
  const uint64_t x_low = x & QUARTER_MASK;
  const uint64_t x_high = x >> QUARTER_BITS;
  const uint64_t y_low = y & QUARTER_MASK;
  const uint64_t y_high = y >> QUARTER_BITS;
  const uint64_t low_low = x_low * y_low;
  const uint64_t low_high = x_low * y_high;
  const uint64_t high_low = x_high * y_low;
  const uint64_t high_high = x_high * y_high;
  // The three terms at bit 32 sum to below 3 * 2^32: no carry is lost.
  const uint64_t middle =
      (low_low >> QUARTER_BITS) + (low_high & QUARTER_MASK) + (high_low & QUARTER_MASK);
  return {high_high + (low_high >> QUARTER_BITS) + (high_low >> QUARTER_BITS) +
              (middle >> QUARTER_BITS),
          (middle << QUARTER_BITS) | (low_low & QUARTER_MASK)};
}

// The product modulo 2^128.
constexpr PortableUint128 operator*(PortableUint128 x, PortableUint128 y) {
  PortableUint128 product = portable_product(x.low, y.low);
  product.high += x.low * y.high + x.high * y.low;
  return product;
}

// Quotient and remainder of a division by a nonzero divisor, a bit at a time.
struct PortableDivision {
  PortableUint128 quotient;
  PortableUint128 remainder;
};

constexpr PortableDivision portable_divide(PortableUint128 dividend, PortableUint128 divisor) {
  PortableDivision result;
  for (int32_t bit = 2 * detail::UINT128_HALF_BITS - 1; bit >= 0; --bit) {
    result.remainder = result.remainder << 1 | ((dividend >> bit) & 1);
    result.quotient <<= 1;
    if (result.remainder >= divisor) {
      result.remainder -= divisor;
      result.quotient |= 1;
    }
  }
  return result;
}

constexpr PortableUint128 operator/(PortableUint128 x, PortableUint128 y) {
  return portable_divide(x, y).quotient;
}

constexpr PortableUint128 operator%(PortableUint128 x, PortableUint128 y) {
  return portable_divide(x, y).remainder;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;
#else
using Uint128 = PortableUint128;
#endif

}  // namespace listio
