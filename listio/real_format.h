#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "listio/byte_order.h"
#include "listio/uint128.h"

namespace listio {

// Significant digits of the decimal conversion behind the list-directed form.
inline constexpr int32_t DECIMAL_DIGIT_COUNT = 17;
// Width of a value's field in an output record.
inline constexpr int32_t VALUE_FIELD_WIDTH = 15;

// The characters a value puts in its field, without blanks around them, held in one 128-bit
// integer so that they are built in registers and stored whole (store_le128): the first
// character is the lowest byte. Bytes past `length` are unspecified.
using TextChars = Uint128;
struct RealText {
  TextChars chars = 0;
  int32_t length = 0;

  // The characters, as store_le128 places them.
  std::string text() const {
    std::array<uint8_t, sizeof(TextChars)> bytes{};
    store_le128(bytes.data(), chars);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(length)};
  }
};
static_assert(sizeof(TextChars) > VALUE_FIELD_WIDTH);

// The list-directed form of a single-precision value: fixed form with six decimals for
// magnitudes from 1 to below 10^7 (80.700000), exponent form otherwise (8.070000E-01), at most
// seven significant digits. The value is first rounded to 17 significant digits and that string
// is rounded again to seven on its eighth digit. 8 to 15 characters for a finite value, no sign
// for either zero. A non-finite value gives its special text (see non_finite_text) padded with
// periods to 13 characters, without sign; a signalling NaN first raises the invalid-operation
// exception, as widening it to double does, so that it traps when that exception is unmasked.
// Allocates nothing and never throws.
RealText format_real(float value);

// The special texts, shared with the conversion of any double in tests/support/decimal_digits.h,
// whose digits the tests compare with the shown ones.

// The four kinds of non-finite values, told apart by the sign and the fraction bits.
enum class NonFiniteKind { INFINITE, INDEFINITE, QUIET_NAN, SIGNALLING_NAN };

// The kind of an infinity (fraction 0) or a NaN: INDEFINITE is negative with only the quiet
// bit set, a NaN without the quiet bit is signalling.
NonFiniteKind classify_non_finite(bool negative, uint64_t fraction, uint64_t quiet_bit);

// "1#INF", "1#IND", "1#QNAN" or "1#SNAN".
std::string_view non_finite_text(NonFiniteKind kind);

}  // namespace listio
