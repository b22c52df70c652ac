#pragma once

#include <cstdint>

#include "runtime/message_table.h"

// The conversion of a list-directed value text to single precision. Every entry reads the
// number with the one reader of listio/number_reader.h, then converts it: the shortcuts of
// listio/conversion_shortcuts.h in turn, else the exact path of listio/exact_conversion.h,
// then the checks of the text and of the single-precision range.
namespace listio {

// The result of a conversion: the single-precision value, or the error that refuses the text
// (REAL_INDEFINITE, INVALID_REAL or REAL_MATH_OVERFLOW).
struct RealConversion {
  bool ok = false;
  runtime::ErrorCode error = runtime::ErrorCode::INVALID_REAL;
  float value = 0.0f;
  // Bytes of the number before its terminator, for convert_terminated_real; 0 when it converted
  // nothing, and for the other entries.
  int32_t length = 0;
};

// Converts the `length` bytes (at least 1) of a plain list-directed value to single precision.
// Never raises; reads no byte outside the text. The shortcuts it takes for common numbers give
// what convert_real_text_exactly gives, bit for bit.
RealConversion convert_real_text(const uint8_t* text, int32_t length);

// Converts and stores into `*real`, or raises the refusing error for the READ statement under
// way; `*real` is left unchanged then.
void convert_real(const uint8_t* text, int32_t length, float* real);

// For the bytes from `text` to `stop` (at least one) that begin with a number, without blanks
// before it, followed by `terminator`, which is no byte of a number: the number's length and
// the conversion convert_real_text gives for it, as the value scanner meets an amount on a line
// of its own. Length 0, with nothing converted, for any other bytes, which may still hold a
// value of another form. Reads no byte at or past `stop`.
RealConversion convert_terminated_real(const uint8_t* text, const uint8_t* stop,
                                       uint8_t terminator);

// The conversion of convert_real_text along the exact path alone, without a shortcut: the
// definition of the result.
RealConversion convert_real_text_exactly(const uint8_t* text, int32_t length);

}  // namespace listio
