#include "listio/number_reader.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "listio/byte_order.h"
#include "listio/digit_words.h"
#include "listio/power_tables.h"

namespace listio {
namespace detail {

constexpr int32_t ROUNDING_DIGIT = 5;

// Skips the zero digits at `at`, eight at a time while a whole word of them lies ahead.
static const uint8_t* skip_zero_digits(const uint8_t* at, const uint8_t* text_end) {
  if (at == text_end || *at != '0') {
    return at;  // the common case: no zero to skip
  }
  while (text_end - at >= SWAR_DIGITS) {
    if (load_le64(at) != ZERO_BYTES) {
      break;
    }
    at += SWAR_DIGITS;
  }
  while (at < text_end && *at == '0') {
    ++at;
  }
  return at;
}

// A run of digits taken into a scanned number's value. The number's first 19 digits taken,
// which are all stored ones (a run stores 25 digits before any it drops), go into the value
// exactly; past them the words of digits are only counted.
struct DigitTaker {
  const uint8_t* text_end;
  uint64_t value = 0;
  int32_t exact_room = MAX_DIGITS_IN_64_BITS;  // digits that the value can still take exactly

  // Takes the digits at `at` and returns the first byte after them.
  const uint8_t* take(const uint8_t* at) {
    while (text_end - at >= SWAR_DIGITS) {
      const uint64_t values = load_le64(at) ^ ZERO_BYTES;
      const int32_t taken = digit_run(values);
      const int32_t exact = taken < exact_room ? taken : exact_room;
      if (exact > 0) {
        value = exact == SWAR_DIGITS ? value * EIGHT_DIGIT_SCALE + eight_digits_value(values)
                                     : value * POWERS_OF_TEN[static_cast<size_t>(exact)] +
                                           first_digits_value(values, exact);
      }
      exact_room -= taken;
      at += taken;
      if (taken != SWAR_DIGITS) {
        return at;
      }
    }
    for (; at < text_end && is_digit(*at); ++at) {
      if (exact_room > 0) {
        value = value * DECIMAL_BASE + static_cast<uint8_t>(*at - '0');
      }
      --exact_room;
    }
    return at;
  }
};

static uint8_t byte_at(const uint8_t* at, const uint8_t* text_end) {
  return at < text_end ? *at : END_OF_TEXT;
}

// The digits of a number, from `at`, which holds a digit or a point followed by a digit: the
// integer part after its leading zeros, then the fraction. Returns the first byte after them.
static const uint8_t* scan_digit_runs(const uint8_t* at, const uint8_t* text_end,
                                      ScanResult& number) {
  DigitTaker digits{text_end};
  if (*at != '.') {
    number.integer_digits = skip_zero_digits(at, text_end);
    at = digits.take(number.integer_digits);
    const auto run = static_cast<int32_t>(at - number.integer_digits);
    number.integer_count = run < STORED_DIGITS ? run : STORED_DIGITS;
    number.adjustment = run - number.integer_count;  // digits beyond the stored ones
    if (byte_at(at, text_end) != '.') {
      number.value = digits.value;
      return at;
    }
  }
  ++at;  // the point
  if (number.integer_count == 0) {
    const uint8_t* const zeros = at;
    at = skip_zero_digits(at, text_end);
    number.adjustment -= static_cast<int32_t>(at - zeros);
  }
  number.fraction_digits = at;
  at = digits.take(at);  // digits beyond the stored ones are ignored
  const auto run = static_cast<int32_t>(at - number.fraction_digits);
  const int32_t room = STORED_DIGITS - number.integer_count;
  number.fraction_count = run < room ? run : room;
  number.adjustment -= number.fraction_count;
  number.value = digits.value;
  return at;
}

ScanResult scan_digits(const uint8_t* at, const uint8_t* text_end) {
  ScanResult number;
  number.text_end = text_end;
  const uint8_t byte = byte_at(at, text_end);
  if (is_digit(byte) || (byte == '.' && is_digit(byte_at(at + 1, text_end)))) {
    number.digits_found = true;
    number.end = scan_digit_runs(at, text_end, number);
  }
  return number;
}

// The integer of `value`'s digits followed by the `count` (0 to 7) digits at `at`, in a text
// ending at `text_end`.
static uint64_t append_digits(uint64_t value, const uint8_t* at, int32_t count,
                              const uint8_t* text_end) {
  assert(count >= 0 && count < SWAR_DIGITS);
  return value * POWERS_OF_TEN[static_cast<size_t>(count)] +
         first_digits_value(load_bytes(at, text_end) ^ ZERO_BYTES, count);
}

// The digits past the first MAX_DIGITS_IN_64_BITS that a conversion reads: up to the 24th.
static_assert(STORED_DIGITS - 1 - MAX_DIGITS_IN_64_BITS < SWAR_DIGITS);

// The integer of the stored digits `from` to `to` (at most 5 of them, 0 for none) of a number
// with more than MAX_DIGITS_IN_64_BITS stored digits.
static uint64_t stored_digits_value(const ScanResult& number, int32_t from, int32_t to) {
  uint64_t value = 0;
  const int32_t integer_count = number.integer_count;
  if (from < integer_count) {
    const int32_t stop = to < integer_count ? to : integer_count;
    value = append_digits(value, number.integer_digits + from, stop - from, number.text_end);
    from = stop;
  }
  if (from < to) {
    value = append_digits(value, number.fraction_digits + (from - integer_count), to - from,
                          number.text_end);
  }
  return value;
}

SignificantDigits cut_digits(const ScanResult& number) {
  int32_t count = number.digit_count();
  int32_t adjustment = number.adjustment;
  Uint128 integer = number.value;
  if (count <= MAX_DIGITS_IN_64_BITS) {
    // No 25th digit to round on, and the integer of the digits is at hand: only trailing zeros
    // go. The first stored digit is not 0, so the integer is not 0 while digits remain.
    uint64_t value = number.value;
    drop_trailing_zeros(value, count, adjustment);
    integer = value;
  } else {
    // 20 to 25 digits: the first 19 as the head, which the scan formed, the rest up to the 24th
    // as the tail, read from the text once more, and the 25th, which rounds up by adding 1 to the
    // integer (a 24th digit of 9 becomes 10 and carries). A rounded integer ends in no zero;
    // otherwise the tail's trailing zeros go, and when it has none left, the head's.
    const int32_t last = STORED_DIGITS - 1;
    bool round_up = false;
    if (count == STORED_DIGITS) {
      const uint8_t digit = last < number.integer_count
                                ? number.integer_digits[last]
                                : number.fraction_digits[last - number.integer_count];
      round_up = static_cast<uint8_t>(digit - '0') >= ROUNDING_DIGIT;
      count = last;
      ++adjustment;
    }
    uint64_t head = number.value;
    uint64_t tail = stored_digits_value(number, MAX_DIGITS_IN_64_BITS, count);
    int32_t tail_count = count - MAX_DIGITS_IN_64_BITS;
    if (!round_up) {
      drop_trailing_zeros(tail, tail_count, adjustment);
      count = MAX_DIGITS_IN_64_BITS + tail_count;
      if (tail_count == 0) {
        drop_trailing_zeros(head, count, adjustment);
      }
    }
    integer =
        Uint128{head} * POWERS_OF_TEN[static_cast<size_t>(tail_count)] + tail + (round_up ? 1 : 0);
  }
  return {integer, count, adjustment};
}

}  // namespace detail

const uint8_t* read_digits(const uint8_t* at, const uint8_t* text_end, DecimalNumber& number) {
  const detail::ScanResult digits = detail::scan_digits(at, text_end);
  const detail::SignificantDigits cut = detail::cut_digits(digits);
  number.integer = static_cast<uint64_t>(cut.integer);
  number.integer_high = static_cast<uint64_t>(cut.integer >> detail::UINT128_HALF_BITS);
  number.exponent = cut.exponent;
  return digits.end;
}

}  // namespace listio
