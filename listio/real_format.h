#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace listio {

// Significant digits of the decimal conversion behind the list-directed form.
inline constexpr int32_t DECIMAL_DIGIT_COUNT = 17;
// Width of a value's field in an output record.
inline constexpr int32_t VALUE_FIELD_WIDTH = 15;

// The decimal form of a value: 0.d1d2d3... times 10 to the power `exponent`, d1 not zero.
struct DecimalDigits {
  char sign = ' ';       // '-' for a negative value, blank otherwise (also for either zero)
  int16_t exponent = 0;  // 0 for zero
  std::array<char, DECIMAL_DIGIT_COUNT> digits{};  // trailing zeros removed; "0" for zero
  int32_t digit_count = 0;
  bool finite = true;  // when clear, `digits` holds "1#INF", "1#IND", "1#QNAN" or "1#SNAN"

  std::string_view digit_text() const { return {digits.data(), static_cast<size_t>(digit_count)}; }
};

// The exact decimal expansion of any double `value` rounded to `count` (1 to 17) significant
// digits: the digit after the kept ones decides alone, 5 or more rounds the magnitude up (a carry
// out of the first digit gives "1" and one more in the exponent). Trailing zeros are removed.
// An infinity or a NaN clears `finite` and gives "1#INF", "1#IND" (sign set and only the highest
// fraction bit set), "1#QNAN" (another quiet NaN) or "1#SNAN" (a signalling NaN); `sign` is then
// the sign bit. Exact for every double; values that are widened floats take a fast path.
DecimalDigits to_decimal_digits(double value, int32_t count);

// The characters a value puts in its field, without blanks around them.
struct RealText {
  std::array<char, VALUE_FIELD_WIDTH> chars{};
  int32_t length = 0;

  std::string_view view() const { return {chars.data(), static_cast<size_t>(length)}; }
};

// The list-directed form of a single-precision value: fixed form with six decimals for
// magnitudes from 1 to below 10^7 (80.700000), exponent form otherwise (8.070000E-01), at most
// seven significant digits. The value is first rounded to 17 significant digits and that string
// is rounded again to seven on its eighth digit. 8 to 15 characters for a finite value, no sign
// for either zero. A non-finite value gives its special text (as `to_decimal_digits`) padded with
// periods to 13 characters, without sign; a signalling NaN first raises the invalid-operation
// exception, as widening it to double does, so that it traps when that exception is unmasked.
// Allocates nothing and never throws.
RealText format_real(float value);

}  // namespace listio
