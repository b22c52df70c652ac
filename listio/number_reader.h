#pragma once

#include <bit>
#include <cstdint>

#include "listio/digit_words.h"
#include "listio/exact_conversion.h"
#include "listio/power_tables.h"
#include "listio/uint128.h"

// The reading of a number's text: its sign, the integer of its significant digits and its
// decimal exponent. A plain number (a sign, at most 19 digits with a point, an exponent of at
// most four digits) is read in one pass by read_plain_number, the front of the reading;
// any other text is declined to read_scanned_number, which scans the whole syntax
// (scan_number) and cuts the digits (cut_digits).
namespace listio {

// A number as the conversion takes it: the magnitude `integer` * 10^`exponent`, with the sign.
// `whole` tells whether the number is the whole text: when it is not, the text is refused.
struct DecimalNumber {
  // The integer, below 2^80, as its low 64 bits and the bits above them (0 unless the cut digits
  // of a long number reach 2^64): the integer of every digit of a plain number, trailing zeros
  // included, or the cut digits of any other.
  uint64_t integer;
  uint64_t integer_high;
  int64_t exponent;
  bool negative;
  bool whole;

  Uint128 wide_integer() const {
    return Uint128{integer_high} << detail::UINT128_HALF_BITS | integer;
  }
};

// Significant digits the scanner stores; later digits only move the decimal exponent.
inline constexpr int32_t STORED_DIGITS = 25;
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

// The number at the start of the text, scanned and cut: its digits' integer and exponent, and
// whether it is the whole text (digits were found and nothing follows them).
DecimalNumber read_scanned_number(const uint8_t* text, int32_t length);

// Drops the trailing zero digits of the `count` digits of `value` (below 10^count, leading zeros
// counted) and moves `exponent` up by one for each; a value of 0 loses all of them. A multiple of
// 10 times the inverse of 5 is twice its tenth; rotated by one bit, any other integer gives more
// than the largest tenth.
inline constexpr uint64_t INVERSE_OF_FIVE = 0xCCCCCCCCCCCCCCCD;
static_assert(INVERSE_OF_FIVE * 5 == 1);

template <class Exponent>
inline void drop_trailing_zeros(uint64_t& value, int32_t& count, Exponent& exponent) {
  while (count > 0) {
    const uint64_t tenth = std::rotr(value * INVERSE_OF_FIVE, 1);
    if (tenth > UINT64_MAX / DECIMAL_BASE) {
      break;
    }
    value = tenth;
    --count;
    ++exponent;
  }
}

// ---------------------------------------------------------------------------------------------
// The front of the reading: plain numbers in one pass.

// Stands for every byte at or past the end of the text; it is none of the bytes a number holds.
inline constexpr uint8_t END_OF_TEXT = 0;

constexpr bool is_digit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}
constexpr bool is_sign(uint8_t byte) {
  return byte == '+' || byte == '-';
}
constexpr bool is_exponent_letter(uint8_t byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}

// Digits of an explicit exponent a plain number may have, leading zeros included.
inline constexpr int32_t MAX_PLAIN_EXPONENT_DIGITS = 4;

// Stands for the length of a run of digits longer than a plain number takes.
constexpr int32_t TOO_MANY_DIGITS = MAX_DIGITS_IN_64_BITS + 1;

// Takes the digits at `at`, at most 16 of them read in two words, into `value` and returns their
// number, or TOO_MANY_DIGITS for more than `room`. A longer run leaves a digit after them, which
// no plain number has there.
inline int32_t take_digit_run(const uint8_t* at, const uint8_t* text_end, int32_t room,
                              uint64_t& value) {
  const uint64_t first = load_bytes(at, text_end) ^ ZERO_BYTES;
  const int32_t first_run = digit_run(first);
  if (first_run > room) {
    return TOO_MANY_DIGITS;
  }
  if (first_run < SWAR_DIGITS) {
    value = value * POWERS_OF_TEN[static_cast<size_t>(first_run)] +
            first_digits_value(first, first_run);
    return first_run;
  }
  const uint8_t* const second_at = at + SWAR_DIGITS;
  const uint64_t second = load_bytes(second_at, text_end) ^ ZERO_BYTES;
  const int32_t second_run = digit_run(second);
  if (SWAR_DIGITS + second_run > room) {
    return TOO_MANY_DIGITS;
  }
  const uint64_t second_digits =
      second_run == SWAR_DIGITS ? second : first_digits_at_top(second, second_run);
  value = (value * EIGHT_DIGIT_SCALE + eight_digits_value(first)) *
              POWERS_OF_TEN[static_cast<size_t>(second_run)] +
          eight_digits_value(second_digits);
  return SWAR_DIGITS + second_run;
}

// The digits of a plain number before its exponent when a run has eight digits or more: at
// most MAX_DIGITS_IN_64_BITS digits in all, leading zeros included, so that their integer is
// exact. False for any other text.
inline bool read_long_plain_digits(const uint8_t* at, const uint8_t* text_end,
                                   DecimalNumber& number, const uint8_t*& end) {
  uint64_t value = 0;
  // The run of two words holds at most 16 digits, within the room: a longer integer part ends
  // the run at its 16th digit, and the byte after it, a digit, is no end of a plain number.
  const int32_t integer_run = take_digit_run(at, text_end, MAX_DIGITS_IN_64_BITS, value);
  static_assert(2 * SWAR_DIGITS <= MAX_DIGITS_IN_64_BITS);
  const uint8_t* const integer_end = at + integer_run;
  int32_t fraction_run = 0;
  if (integer_end < text_end && *integer_end == '.') {
    fraction_run =
        take_digit_run(integer_end + 1, text_end, MAX_DIGITS_IN_64_BITS - integer_run, value);
    end = integer_end + 1 + fraction_run;
  } else {
    end = integer_end;
  }
  number.integer = value;
  number.exponent = -fraction_run;
  return fraction_run != TOO_MANY_DIGITS;
}

// The digits of a plain number before its exponent, from `at`. When the first eight bytes hold
// the point, the point is taken out of the word, the byte after the word moving in at its top,
// and the digits are read at once, with the rest from the next two words; other texts are read
// by read_long_plain_digits. False for a text that is not a plain number.
inline bool read_plain_digits(const uint8_t* at, const uint8_t* text_end, DecimalNumber& number,
                              const uint8_t*& end) {
  const uint64_t word = load_bytes(at, text_end) ^ ZERO_BYTES;
  const int32_t integer_run = digit_run(word);
  if (integer_run == SWAR_DIGITS) {
    return read_long_plain_digits(at, text_end, number, end);
  }
  constexpr uint64_t POINT_VALUE = '.' ^ '0';
  if (((word >> (BYTE_BITS * integer_run)) & 0xFF) != POINT_VALUE) {
    number.integer = first_digits_value(word, integer_run);
    number.exponent = 0;
    end = at + integer_run;
    return integer_run != 0;
  }
  // The byte after the word, or a byte that is no digit past the end of the text.
  const uint64_t next = text_end - at > SWAR_DIGITS ? at[SWAR_DIGITS] ^ uint64_t { '0' }
                                                    : uint64_t{END_OF_TEXT ^ '0'};
  const uint64_t integer_bytes = (uint64_t{1} << (BYTE_BITS * integer_run)) - 1;
  const uint64_t digits = (word & integer_bytes) | ((word >> BYTE_BITS) & ~integer_bytes) |
                          next << (BYTE_BITS * (SWAR_DIGITS - 1));
  const int32_t run = digit_run(digits);
  if (run < SWAR_DIGITS) {
    number.integer = first_digits_value(digits, run);
    number.exponent = integer_run - run;
    end = at + run + 1;
    return run != 0;
  }
  // Eight digits, the last of them after the word: more follow in the next words, up to
  // MAX_DIGITS_IN_64_BITS in all.
  const uint8_t* const rest = at + SWAR_DIGITS + 1;
  const uint64_t more = load_bytes(rest, text_end) ^ ZERO_BYTES;
  const int32_t more_run = digit_run(more);
  if (more_run < SWAR_DIGITS) {
    number.integer = eight_digits_value(digits) * POWERS_OF_TEN[static_cast<size_t>(more_run)] +
                     first_digits_value(more, more_run);
    number.exponent = integer_run - SWAR_DIGITS - more_run;
    end = rest + more_run;
    return true;
  }
  const uint8_t* const last = rest + SWAR_DIGITS;
  const uint64_t last_word = load_bytes(last, text_end) ^ ZERO_BYTES;
  const int32_t last_run = digit_run(last_word);
  if (2 * SWAR_DIGITS + last_run > MAX_DIGITS_IN_64_BITS) {
    return false;
  }
  number.integer = (eight_digits_value(digits) * EIGHT_DIGIT_SCALE + eight_digits_value(more)) *
                       POWERS_OF_TEN[static_cast<size_t>(last_run)] +
                   first_digits_value(last_word, last_run);
  number.exponent = integer_run - 2 * SWAR_DIGITS - last_run;
  end = last + last_run;
  return true;
}

// Reads the plain number at the start of the bytes before `stop`, in the syntax of scan_number
// without leading blanks, and returns its end: the first byte after its digits, or after its
// exponent's digits, that does not continue it, or `stop`. Null for bytes that do not begin with
// a plain number, and for a number whose exponent letter or sign is followed by no digit or by
// more than MAX_PLAIN_EXPONENT_DIGITS digits; the general path then takes the text. The bytes of
// the number are digits, points, signs and exponent letters only.
//
// The bytes up to the end, read as a whole text (`stop` at the end), give the same number and the
// same end: a byte past the end is only looked at inside a word whose digit run has ended at the
// end or before it, and the byte at the end continues the number in neither case (it is no digit,
// nor the point after the integer digits, nor an exponent letter or sign after the digits). For a
// whole text that is a plain number scan_number stores the same digits, the integer of which is
// `integer`, and the same exponent with its adjustment.
inline const uint8_t* read_plain_number(const uint8_t* text, const uint8_t* stop,
                                        DecimalNumber& number) {
  const uint8_t* at = text;
  number.negative = *at == '-';
  if (is_sign(*at)) {
    ++at;
  }
  if (!read_plain_digits(at, stop, number, at)) {
    return nullptr;
  }
  if (at == stop) {
    return at;
  }
  if (is_exponent_letter(*at)) {
    ++at;
  } else if (!is_sign(*at)) {
    return at;
  }
  bool exponent_negative = false;
  if (at < stop && is_sign(*at)) {
    exponent_negative = *at == '-';
    ++at;
  }
  // One to MAX_PLAIN_EXPONENT_DIGITS digits; longer exponents take the general path. The value
  // of a longer run wraps around, unused.
  const uint8_t* const exponent_start = at;
  uint32_t value = 0;
  for (; at < stop; ++at) {
    const uint32_t digit = static_cast<uint32_t>(*at) - '0';
    if (digit >= DECIMAL_BASE) {
      break;
    }
    value = value * DECIMAL_BASE + digit;
  }
  if (at == exponent_start || at - exponent_start > MAX_PLAIN_EXPONENT_DIGITS) {
    return nullptr;
  }
  const int32_t exponent =
      value > MAX_DECIMAL_EXPONENT ? CAPPED_EXPONENT : static_cast<int32_t>(value);
  number.exponent += exponent_negative ? -exponent : exponent;
  return at;
}
// The longest plain number: a sign, MAX_DIGITS_IN_64_BITS digits with a point, an exponent
// letter, a sign and MAX_PLAIN_EXPONENT_DIGITS digits. Longer texts are scanned at once.
inline constexpr int32_t MAX_PLAIN_LENGTH =
    1 + MAX_DIGITS_IN_64_BITS + 1 + 2 + MAX_PLAIN_EXPONENT_DIGITS;

// True with the number when the whole text is a plain number; false, with `number` to be
// ignored, for any other text.
inline bool read_plain_text(const uint8_t* text, int32_t length, DecimalNumber& number) {
  number.integer_high = 0;
  number.whole = true;
  return length <= MAX_PLAIN_LENGTH &&
         read_plain_number(text, text + length, number) == text + length;
}

}  // namespace listio
