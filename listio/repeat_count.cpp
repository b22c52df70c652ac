/*
 * Turns the text of a repeat count into a signed 32-bit number in one pass from left to right. The
 * magnitude is built unsigned and the sign applied last. A "#" makes the decimal value read so far
 * the radix, and parse_radix_part reads the rest. Refusals are returned, not raised.
 */
#include "listio/repeat_count.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace listio {

using runtime::ErrorCode;

static constexpr uint32_t DECIMAL_RADIX = 10;
static constexpr uint32_t DEFAULT_RADIX = 16;
static constexpr uint32_t MIN_RADIX = 2;
static constexpr uint32_t MAX_RADIX = 36;
static constexpr uint32_t INT32_LIMIT = std::numeric_limits<int32_t>::max();
static constexpr uint32_t UINT32_LIMIT = std::numeric_limits<uint32_t>::max();
static constexpr uint8_t COUNT_END_MARK = 26;
static constexpr std::string_view MOST_NEGATIVE = "-2147483648";

static RepeatCount refused(ErrorCode error) {
  return RepeatCount{false, 0, error};
}

// Negating in unsigned arithmetic wraps instead of overflowing a signed integer: 16#FFFFFFFF
// becomes -1.
static int32_t apply_sign(uint32_t magnitude, bool negative) {
  const uint32_t value = negative ? 0u - magnitude : magnitude;
  return static_cast<int32_t>(value);
}

// Digit value of a byte in radices up to 36, or MAX_RADIX when it is none.
static uint32_t digit_value(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    return static_cast<uint32_t>(byte - '0');
  }
  if (byte >= 'a' && byte <= 'z') {
    return static_cast<uint32_t>(byte - 'a') + DECIMAL_RADIX;
  }
  if (byte >= 'A' && byte <= 'Z') {
    return static_cast<uint32_t>(byte - 'A') + DECIMAL_RADIX;
  }
  // No radix exceeds MAX_RADIX, so the caller's digit >= radix test refuses this value in every
  // radix.
  return MAX_RADIX;
}

static RepeatCount parse_radix_part(const uint8_t* text, int32_t length, int32_t index,
                                    uint32_t radix, bool negative) {
  // "#1F" and "0#1F" both arrive here with 0 and give 31.
  if (radix == 0) {
    radix = DEFAULT_RADIX;
  }
  if (radix < MIN_RADIX || radix > MAX_RADIX) {
    return refused(ErrorCode::ILLEGAL_RADIX_SPECIFIER);
  }
  // Keeps value * radix within 32 bits. Radix 10 stops at the signed limit, the others use all 32
  // bits.
  const uint32_t limit =
      radix == DECIMAL_RADIX ? INT32_LIMIT / DECIMAL_RADIX : UINT32_LIMIT / radix;
  uint32_t value = 0;
  for (; index < length; ++index) {
    const uint8_t byte = text[index];
    if (byte == '#') {
      return refused(ErrorCode::MULTIPLE_RADIX_SPECIFIERS);
    }
    const uint32_t digit = digit_value(byte);
    if (digit >= radix) {
      return refused(ErrorCode::INVALID_INTEGER);
    }
    if (value > limit) {
      return refused(ErrorCode::INTEGER_OVERFLOW);
    }
    const uint32_t scaled = value * radix;
    // The subtraction avoids a sum that could wrap: in radix 36, 119304647 scales to 4294967292,
    // so digit 3 fits and 4 is refused.
    if (radix == DECIMAL_RADIX ? scaled + digit > INT32_LIMIT : scaled > UINT32_LIMIT - digit) {
      return refused(ErrorCode::INTEGER_OVERFLOW);
    }
    value = scaled + digit;
  }
  return RepeatCount{true, apply_sign(value, negative), ErrorCode::INVALID_INTEGER};
}

RepeatCount parse_repeat_count(const uint8_t* text, int32_t length) {
  // The loop below would refuse this magnitude, one above INT32_LIMIT. Only this exact spelling
  // passes; "-02147483648" overflows.
  if (length == static_cast<int32_t>(MOST_NEGATIVE.size()) &&
      std::memcmp(text, MOST_NEGATIVE.data(), MOST_NEGATIVE.size()) == 0) {
    return RepeatCount{true, std::numeric_limits<int32_t>::min(), ErrorCode::INVALID_INTEGER};
  }
  int32_t index = 0;
  bool negative = false;
  if (length > 0 && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    index = 1;
  }
  uint32_t value = 0;
  for (; index < length; ++index) {
    const uint8_t byte = text[index];
    // The digits before this byte stand and the bytes after it are not examined.
    if (byte == COUNT_END_MARK) {
      break;
    }
    if (byte == '#') {
      return parse_radix_part(text, length, index + 1, value, negative);
    }
    if (byte < '0' || byte > '9') {
      return refused(ErrorCode::INVALID_INTEGER);
    }
    // At most 214748364 passes, so the next step reaches at most 2147483649 and cannot wrap before
    // the second test.
    if (value > INT32_LIMIT / DECIMAL_RADIX) {
      return refused(ErrorCode::INTEGER_OVERFLOW);
    }
    value = value * DECIMAL_RADIX + static_cast<uint32_t>(byte - '0');
    if (value > INT32_LIMIT) {
      return refused(ErrorCode::INTEGER_OVERFLOW);
    }
  }
  // Empty text or a lone sign gives an accepted 0.
  return RepeatCount{true, apply_sign(value, negative), ErrorCode::INVALID_INTEGER};
}

}  // namespace listio
