#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "listio/real_format.h"

// The decimal conversion of any double, whose single-precision part defines the digits
// format_real shows. It is built as a library of its own that the program does not link: the tests
// and the exhaustive checks compare the conversion's stages with an exact reference through it.
namespace test_support {

// The decimal form of a value: 0.d1d2d3... times 10 to the power `exponent`, d1 not zero.
struct DecimalDigits {
  char sign = ' ';       // '-' for a negative value, blank otherwise (also for either zero)
  int16_t exponent = 0;  // 0 for zero
  std::array<char, listio::DECIMAL_DIGIT_COUNT> digits{};  // trailing zeros removed; "0" for zero
  int32_t digit_count = 0;
  bool finite = true;  // when clear, `digits` holds "1#INF", "1#IND", "1#QNAN" or "1#SNAN"

  std::string_view digit_text() const { return {digits.data(), static_cast<size_t>(digit_count)}; }
};

// The exact decimal expansion of any double, given by its bits `double_bits`, rounded to `count`
// (1 to 17) significant
// digits: the digit after the kept ones decides alone, 5 or more rounds the magnitude up (a carry
// out of the first digit gives "1" and one more in the exponent). Trailing zeros are removed.
// An infinity or a NaN clears `finite` and gives "1#INF", "1#IND" (sign set and only the highest
// fraction bit set), "1#QNAN" (another quiet NaN) or "1#SNAN" (a signalling NaN); `sign` is then
// the sign bit. Exact for every double; values that are widened floats take leading_digits, the
// formatter's own path. The bits, not a double: on 32-bit x86 a double passed through the x87
// registers arrives with a signalling NaN made quiet.
DecimalDigits decimal_digits_of_bits(uint64_t double_bits, int32_t count);

}  // namespace test_support
