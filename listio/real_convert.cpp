#include "listio/real_convert.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listio/byte_order.h"
#include "listio/conversion_shortcuts.h"
#include "listio/exact_conversion.h"
#include "listio/float_traits.h"
#include "listio/number_reader.h"
#include "runtime/error_report.h"

namespace listio {

// A RealConversion as the steps of the conversion give it: the flag and the code as one word,
// laid out as the first eight bytes of RealConversion, and the value. Built field by field, a
// RealConversion is stored in parts and loaded whole where the steps' results meet, which costs
// 10 to 15 instructions a text on the number_bench sets; the entries unpack this at their end.
static_assert(offsetof(RealConversion, error) == sizeof(uint32_t) &&
              offsetof(RealConversion, value) == sizeof(uint64_t));
constexpr int32_t OK_SHIFT = field_shift_in_word(offsetof(RealConversion, ok), sizeof(bool));
constexpr int32_t ERROR_SHIFT =
    field_shift_in_word(offsetof(RealConversion, error), sizeof(runtime::ErrorCode));

struct PackedConversion {
  uint64_t head;  // the flag at OK_SHIFT, the code at ERROR_SHIFT
  float value;

  bool ok() const { return ((head >> OK_SHIFT) & 1) != 0; }
  runtime::ErrorCode error() const {
    return static_cast<runtime::ErrorCode>(static_cast<uint32_t>(head >> ERROR_SHIFT));
  }
  RealConversion unpacked(int32_t length = 0) const {
    RealConversion conversion;
    std::memcpy(static_cast<void*>(&conversion), &head, sizeof head);
    conversion.value = value;
    conversion.length = length;
    return conversion;
  }
};

static constexpr PackedConversion accepted(float value) {
  return {uint64_t{1} << OK_SHIFT |
              uint64_t{static_cast<uint32_t>(runtime::ErrorCode::INVALID_REAL)} << ERROR_SHIFT,
          value};
}

static constexpr PackedConversion refused(runtime::ErrorCode error) {
  return {uint64_t{static_cast<uint32_t>(error)} << ERROR_SHIFT, 0.0f};
}

// A magnitude that a shortcut gave for a whole text, with the range check of check_range.
static PackedConversion accept_single(bool negative, uint32_t bits) {
  if (bits == BEYOND_SINGLE_RANGE) {
    return refused(runtime::ErrorCode::REAL_MATH_OVERFLOW);
  }
  return accepted(std::bit_cast<float>((negative ? FLOAT_SIGN_BIT : 0) | bits));
}

// The checks after convert_exactly, in their order: binary64 overflow, then the text as a
// whole, then the single-precision range; the value is then rounded to binary32.
static PackedConversion check_range(bool whole, bool negative, DoubleResult magnitude) {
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

// The exact path and the checks, with N's trailing zeros dropped first (the cut digits of the
// general digit stage have none left below 2^64).
static PackedConversion convert_by_exact_path(DecimalNumber number) {
  if (number.integer_high == 0) {
    int32_t count = MAX_DIGITS_IN_64_BITS + 1;  // a bound: a value not 0 stops at its last digit
    drop_trailing_zeros(number.integer, count, number.exponent);
  }
  return check_range(number.whole, number.negative,
                     convert_exactly(number.wide_integer(), number.exponent));
}

// The one conversion of a number read: a number that is not the whole text goes to the exact
// path, which refuses it, after a binary64 overflow if it finds one; for a whole text zero, then
// each shortcut in turn (none meets a binary64 overflow), else the exact path.
static PackedConversion convert_number(const DecimalNumber& number) {
  if (!number.whole) {
    return convert_by_exact_path(number);
  }
  const int64_t exponent = number.exponent;
  uint32_t bits = 0;
  if (number.integer_high == 0) {
    const uint64_t integer = number.integer;
    if (integer == 0) {
      return accept_single(number.negative, 0);  // whatever the exponent
    }
    float value = 0.0f;
    if (single_quotient(integer, exponent, value) || exact_product(integer, exponent, value)) {
      return accepted(number.negative ? -value : value);
    }
    const int32_t count = decimal_digit_count(integer);
    if (vanishing(count, exponent, bits) || exact_wide_product(integer, exponent, bits) ||
        clear_estimate(integer, count, exponent, bits) || beyond_single(count, exponent, bits)) {
      return accept_single(number.negative, bits);
    }
  }
  if (wide_estimate(number.wide_integer(), exponent, bits)) {
    return accept_single(number.negative, bits);
  }
  return convert_by_exact_path(number);
}

// Reads the whole text, then converts the number.
static PackedConversion convert_text(const uint8_t* text, int32_t length) {
  return convert_number(read_text(text, length));
}

// Each entry takes the whole conversion into its body (flatten): without it the number_bench
// sets take 20 to 55% more instructions a text and a step of the program 10% more. This one
// stays one function of its own, so that the benchmark and the fuzzer measure the same code
// whatever their loops.
[[gnu::flatten, gnu::noinline]] RealConversion convert_real_text(const uint8_t* text,
                                                                 int32_t length) {
  return convert_text(text, length).unpacked();
}

[[noreturn]] static void refuse(runtime::ErrorCode error) {
  runtime::raise_run_time_error(error, runtime::StatementKind::READ);
}

[[gnu::flatten]] void convert_real(const uint8_t* text, int32_t length, float* real) {
  const PackedConversion conversion = convert_text(text, length);
  if (!conversion.ok()) {
    refuse(conversion.error());
  }
  *real = conversion.value;
}

[[gnu::flatten]] RealConversion convert_terminated_real(const uint8_t* text, const uint8_t* stop,
                                                        uint8_t terminator) {
  DecimalNumber number;
  const uint8_t* const end = read_number(text, stop, number);
  if (end == nullptr || end == stop || *end != terminator) {
    return {};
  }
  number.whole = true;
  return convert_number(number).unpacked(static_cast<int32_t>(end - text));
}

RealConversion convert_real_text_exactly(const uint8_t* text, int32_t length) {
  return convert_by_exact_path(read_text(text, length)).unpacked();
}

}  // namespace listio
