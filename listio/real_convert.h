#pragma once

#include <array>
#include <cstdint>

#include "listio/extended_real.h"
#include "runtime/message_table.h"

namespace listio {

// Outcome of converting a value text: the single-precision value, or the error that refuses
// the text (REAL_INDEFINITE, INVALID_REAL or REAL_MATH_OVERFLOW).
struct RealConversion {
  bool ok = false;
  runtime::ErrorCode error = runtime::ErrorCode::INVALID_REAL;
  float value = 0.0f;
};

// Converts the `length` bytes (at least 1) of a plain list-directed value to single precision.
// Never raises; reads no byte outside the text.
RealConversion convert_real_text(const uint8_t* text, int32_t length);

// Converts and stores into `*real`, or raises the refusing error for the READ statement under
// way; `*real` is left unchanged then.
void convert_real(const uint8_t* text, int32_t length, float* real);

namespace detail {

// Significant digits the scanner stores; later digits only move the decimal exponent.
inline constexpr int32_t STORED_DIGITS = 25;
// Decimal digits whose integer always fits in 64 bits.
inline constexpr int32_t MAX_DIGITS_IN_64_BITS = 19;
// Largest decimal exponent magnitude that is scaled; beyond it a value overflows or vanishes.
inline constexpr int32_t MAX_DECIMAL_EXPONENT = 5200;
// An explicit exponent above MAX_DECIMAL_EXPONENT is held as this value.
inline constexpr int32_t CAPPED_EXPONENT = MAX_DECIMAL_EXPONENT + 1;

// A number as the scanner reads it. Its value is the stored digits, read as an integer, times
// 10^(signed explicit exponent + adjustment), with the sign.
struct ScanResult {
  // Digit values 0 to 9, the first never 0; after cut_digits the last may be 10.
  std::array<uint8_t, STORED_DIGITS> digits{};
  int32_t digit_count = 0;
  int32_t adjustment = 0;  // decimal places moved by unstored and fractional digits
  int32_t exponent = 0;    // explicit exponent magnitude, 0 to CAPPED_EXPONENT
  bool negative = false;
  bool exponent_negative = false;
  bool digits_found = false;
  int32_t end = 0;  // bytes of the text that belong to the number; 0 when it is empty
};

// Reads the longest number at the start of the text (after blanks, tabs, CR and LF): an
// optional sign, digits with an optional point or a point and digits, and an optional
// exponent (a letter E, e, D or d with an optional sign, or a sign alone, then digits). An
// incomplete exponent is not part of the number. Leading zeros are skipped; at most
// STORED_DIGITS significant digits are stored. Reads no byte outside the text.
ScanResult scan_number(const uint8_t* text, int32_t length);

// Cuts the stored digits to at most STORED_DIGITS - 1: a 25th digit of 5 or more adds 1 to
// the 24th (which may become 10), then trailing zeros are dropped; the adjustment follows.
void cut_digits(ScanResult& scan);

// The integer that `count` (at most 24) digits form, exactly, normalized; digits may include
// a last 10. All-zero digits give zero.
ExtendedReal digits_to_extended(const uint8_t* digits, int32_t count);

// `x` times 10^exponent, |exponent| <= MAX_DECIMAL_EXPONENT: unchanged for 0; otherwise the
// low 16 significand bits are cleared and one table power per nonzero octal digit of
// |exponent| is multiplied in, from the lowest digit up.
ExtendedReal scale_by_power_of_ten(ExtendedReal x, int32_t exponent);

}  // namespace detail

}  // namespace listio
