#pragma once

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
// Never raises; reads no byte outside the text. The shortcuts it takes for common numbers give
// what convert_real_text_exactly gives, bit for bit.
RealConversion convert_real_text(const uint8_t* text, int32_t length);

// Converts and stores into `*real`, or raises the refusing error for the READ statement under
// way; `*real` is left unchanged then.
void convert_real(const uint8_t* text, int32_t length, float* real);

// The conversion of a plain number (a sign, at most 19 digits with a point, an exponent of at
// most 4 digits) that its terminator follows, as the value scanner meets an amount on a line
// of its own: the number is found and read in one pass.
struct TerminatedRealConversion {
  // Bytes of the number before its terminator; 0 when nothing was converted.
  int32_t length = 0;
  bool ok = false;
  runtime::ErrorCode error = runtime::ErrorCode::INVALID_REAL;
  float value = 0.0f;
};

// For the bytes from `text` to `stop` (at least one) that begin with a plain number followed by
// `terminator`, which is no byte of a number: the number's length and the conversion
// convert_real_text gives for it. Length 0, with nothing converted, for any other bytes, which
// may still hold a value of another form. Reads no byte at or past `stop`.
TerminatedRealConversion convert_terminated_real(const uint8_t* text, const uint8_t* stop,
                                                 uint8_t terminator);

// The conversion of convert_real_text along the 80-bit path alone, without a shortcut: the
// definition of the result.
RealConversion convert_real_text_exactly(const uint8_t* text, int32_t length);

// The stages of the conversion, in the order they run: scan_number, cut_digits, then the
// shortcuts or convert_exactly, then the checks of the text and of the single-precision range.
// convert_real_text reads a plain number (a whole text of at most 19 digits and a short
// exponent) in one pass instead of scan_number and cut_digits, to the same digits and exponent.

// Significant digits the scanner stores; later digits only move the decimal exponent.
inline constexpr int32_t STORED_DIGITS = 25;
// Largest decimal exponent magnitude that is scaled; beyond it a value overflows or vanishes.
inline constexpr int32_t MAX_DECIMAL_EXPONENT = 5200;
// An explicit exponent above MAX_DECIMAL_EXPONENT is held as this value.
inline constexpr int32_t CAPPED_EXPONENT = MAX_DECIMAL_EXPONENT + 1;

// A number as the scanner reads it. Its value is the stored digits, read as an integer, times
// 10^(signed explicit exponent + adjustment), with the sign. The stored digits are not copied:
// they are the first `integer_count` digits of the integer part (after its leading zeros)
// followed by the first `fraction_count` digits of the fraction (after its leading zeros when
// the integer part has no stored digit). The first stored digit is never 0.
struct ScanResult {
  const uint8_t* integer_digits = nullptr;
  const uint8_t* fraction_digits = nullptr;
  const uint8_t* text_end = nullptr;  // the end of the text read, when digits were found
  int32_t integer_count = 0;
  int32_t fraction_count = 0;
  // The integer of the first MAX_DIGITS_IN_64_BITS stored digits (of all when there are fewer).
  uint64_t value = 0;
  int32_t adjustment = 0;  // decimal places moved by unstored and fractional digits
  int32_t exponent = 0;    // explicit exponent magnitude, 0 to CAPPED_EXPONENT
  int32_t end = 0;         // bytes of the text that belong to the number; 0 when it is empty
  bool negative = false;
  bool exponent_negative = false;
  bool digits_found = false;

  int32_t digit_count() const { return integer_count + fraction_count; }
};

// Reads the longest number at the start of the text (after blanks, tabs, CR and LF): an
// optional sign, digits with an optional point or a point and digits, and an optional
// exponent (a letter E, e, D or d with an optional sign, or a sign alone, then digits). An
// incomplete exponent is not part of the number. Leading zeros are skipped; at most
// STORED_DIGITS significant digits are stored. Reads no byte outside the text.
ScanResult scan_number(const uint8_t* text, int32_t length);

// Writes the digit values (0 to 9) of the stored digits to `digits`, which has room for
// STORED_DIGITS, and returns their count.
int32_t copy_stored_digits(const ScanResult& number, uint8_t* digits);

// The digits that take part in the conversion, as an integer, and the power of ten that scales
// it: the number's magnitude is `integer` * 10^`exponent`.
struct SignificantDigits {
  // Below 10^24, or 10^24 itself when 24 nines were rounded up: below 2^80.
  Uint128 integer = 0;
  // Decimal digits of `integer`, 0 to 24: `integer` is at most 10^count. 0 for zero.
  int32_t count = 0;
  // The signed explicit exponent plus the adjustment.
  int64_t exponent = 0;
};

// Cuts the stored digits to at most STORED_DIGITS - 1: a 25th digit of 5 or more adds 1 to
// the 24th (which may become 10, carrying into the integer), then trailing zeros are dropped
// and the exponent follows. All-zero digits give count 0.
SignificantDigits cut_digits(const ScanResult& number);

// The literal 80-bit conversion of the cut digits to binary64: zero for count 0 whatever the
// exponent; overflow (infinity) for exponents above MAX_DECIMAL_EXPONENT; zero with underflow
// below -MAX_DECIMAL_EXPONENT; otherwise
// round_to_double(scale_by_power_of_ten(digits_to_extended(integer), exponent)).
DoubleResult convert_exactly(const SignificantDigits& digits);

}  // namespace listio
