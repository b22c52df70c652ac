#include "listio/real_convert.h"

#include <bit>
#include <cstdint>

#include "listio/conversion_shortcuts.h"
#include "listio/exact_conversion.h"
#include "listio/float_traits.h"
#include "listio/number_reader.h"
#include "runtime/error_report.h"

namespace listio {

static constexpr RealConversion accepted(float value) {
  return {true, runtime::ErrorCode::INVALID_REAL, value};
}

static constexpr RealConversion refused(runtime::ErrorCode error) {
  return {false, error, 0.0f};
}

// A magnitude that a shortcut gave, with the checks in the order of check_range (a shortcut
// never meets a binary64 overflow).
static RealConversion accept_single(bool whole, bool negative, uint32_t bits) {
  if (!whole) {
    return refused(runtime::ErrorCode::INVALID_REAL);
  }
  if (bits == BEYOND_SINGLE_RANGE) {
    return refused(runtime::ErrorCode::REAL_MATH_OVERFLOW);
  }
  return accepted(std::bit_cast<float>((negative ? FLOAT_SIGN_BIT : 0) | bits));
}

// The checks after convert_exactly, in their order: binary64 overflow, then the text as a
// whole, then the single-precision range; the value is then rounded to binary32.
static RealConversion check_range(bool whole, bool negative, DoubleResult magnitude) {
  if (magnitude.status == DoubleStatus::OVERFLOW) {
    return refused(runtime::ErrorCode::REAL_INDEFINITE);
  }
  if (!whole) {
    return refused(runtime::ErrorCode::INVALID_REAL);
  }
  const auto bits = std::bit_cast<uint64_t>(magnitude.value);
  if (bits > SINGLE_RANGE_BOUND) {
    return refused(runtime::ErrorCode::REAL_MATH_OVERFLOW);
  }
  return accepted(
      std::bit_cast<float>((negative ? FLOAT_SIGN_BIT : 0) | round_to_float_bits(bits)));
}

// The exact path and the checks, with N's trailing zeros dropped first (the cut digits of a
// scanned number have none left below 2^64). Out of line: the shortcuts take most numbers.
[[gnu::noinline]] static RealConversion convert_by_exact_path(uint64_t integer,
                                                              uint64_t integer_high,
                                                              int64_t exponent, bool negative,
                                                              bool whole) {
  if (integer_high == 0) {
    int32_t count = MAX_DIGITS_IN_64_BITS + 1;  // a bound: a value not 0 stops at its last digit
    drop_trailing_zeros(integer, count, exponent);
  }
  return check_range(
      whole, negative,
      convert_exactly(Uint128{integer_high} << detail::HALF_BITS | integer, exponent));
}

// The one conversion of a number read: zero, then each shortcut in turn, else the exact path.
static RealConversion convert_number(const DecimalNumber& number) {
  if (number.integer == 0 && number.integer_high == 0) {
    return accept_single(number.whole, number.negative, 0);  // whatever the exponent
  }
  const int64_t exponent = number.exponent;
  uint32_t bits = 0;
  if (number.integer_high == 0) {
    const uint64_t integer = number.integer;
    float value = 0.0f;
    if (single_quotient(integer, exponent, value) || exact_product(integer, exponent, value)) {
      return number.whole ? accepted(number.negative ? -value : value)
                          : refused(runtime::ErrorCode::INVALID_REAL);
    }
    const int32_t count = decimal_digit_count(integer);
    if (vanishing(count, exponent, bits) || exact_wide_product(integer, exponent, bits) ||
        clear_estimate(integer, count, exponent, bits) || beyond_single(count, exponent, bits)) {
      return accept_single(number.whole, number.negative, bits);
    }
  }
  if (wide_estimate(number.wide_integer(), exponent, bits)) {
    return accept_single(number.whole, number.negative, bits);
  }
  return convert_by_exact_path(number.integer, number.integer_high, number.exponent,
                               number.negative, number.whole);
}

// A text that is not a plain number, read and converted. Out of line: plain numbers, which the
// caller reads and converts itself, are far more common.
[[gnu::noinline]] static RealConversion convert_scanned_text(const uint8_t* text, int32_t length) {
  return convert_number(read_scanned_number(text, length));
}

// Reads the number, then converts it: a plain number at once, any other text scanned.
static RealConversion convert_text(const uint8_t* text, int32_t length) {
  DecimalNumber number;
  if (read_plain_text(text, length, number)) {
    return convert_number(number);
  }
  return convert_scanned_text(text, length);
}

// Out of line whatever its size, so that the link-time optimizer does not merge the whole
// conversion into a caller's loop (the benchmark's, the fuzzer's) on some builds and not others.
[[gnu::flatten, gnu::noinline]] RealConversion convert_real_text(const uint8_t* text,
                                                                 int32_t length) {
  return convert_text(text, length);
}

// Out of line, so that the report's frame is not set up for every conversion.
[[gnu::noinline, gnu::cold, noreturn]] static void refuse(runtime::ErrorCode error) {
  runtime::raise_run_time_error(error, runtime::StatementKind::READ);
}

[[gnu::flatten]] void convert_real(const uint8_t* text, int32_t length, float* real) {
  const RealConversion conversion = convert_text(text, length);
  if (!conversion.ok) {
    refuse(conversion.error);
  }
  *real = conversion.value;
}

[[gnu::flatten]] TerminatedRealConversion convert_terminated_real(const uint8_t* text,
                                                                  const uint8_t* stop,
                                                                  uint8_t terminator) {
  DecimalNumber number;
  number.integer_high = 0;
  number.whole = true;
  const uint8_t* const end = read_plain_number(text, stop, number);
  if (end == nullptr || end == stop || *end != terminator) {
    return {};
  }
  const RealConversion conversion = convert_number(number);
  return {static_cast<int32_t>(end - text), conversion.ok, conversion.error, conversion.value};
}

RealConversion convert_real_text_exactly(const uint8_t* text, int32_t length) {
  const DecimalNumber number = read_scanned_number(text, length);
  return convert_by_exact_path(number.integer, number.integer_high, number.exponent,
                               number.negative, number.whole);
}

}  // namespace listio
