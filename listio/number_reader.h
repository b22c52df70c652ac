#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "listio/digit_words.h"
#include "listio/exact_conversion.h"
#include "listio/power_tables.h"
#include "listio/uint128.h"

// The reading of a number's text: one scan of the syntax, in three stages, each run once: the
// sign, the digits, the exponent (read_number). The digits stage begins with its quick front,
// read_plain_digits, which takes at most 19 digits with a point a word of eight at a time and
// forms their integer exactly; when the digits are more than that, or there are none, it
// declines with nothing consumed to the stage's general form, read_digits, which reads the same
// digits from the same place, keeps 25 significant ones and cuts them. The exponent stage is one
// parser for every number. read_text is the reading of a whole text, after any blanks.
namespace listio {

// A number as the conversion takes it: the magnitude `integer` * 10^`exponent`, with the sign.
// `whole` tells whether the number is the whole text: when it is not, the text is refused.
struct DecimalNumber {
  // The integer, below 2^80, as its low 64 bits and the bits above them (0 unless the cut digits
  // of a long number reach 2^64): the integer of every digit when the front of the digits stage
  // took them, trailing zeros included, or the cut digits of any other.
  uint64_t integer;
  uint64_t integer_high;
  int64_t exponent;
  bool negative;
  bool whole;

  Uint128 wide_integer() const {
    return Uint128{integer_high} << detail::UINT128_HALF_BITS | integer;
  }
};

// Significant digits the general digit stage stores; later digits only move the exponent.
inline constexpr int32_t STORED_DIGITS = 25;
// An explicit exponent above MAX_DECIMAL_EXPONENT is held as this value.
inline constexpr int32_t CAPPED_EXPONENT = MAX_DECIMAL_EXPONENT + 1;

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

// ---------------------------------------------------------------------------------------------
// The digits stage, general form, and its internals.

namespace detail {

// The digits of a number as the general digit stage scans them. Their value is the stored
// digits, read as an integer, times 10^`adjustment`. The stored digits are not copied: they are
// the first `integer_count` digits of the integer part (after its leading zeros) followed by the
// first `fraction_count` digits of the fraction (after its leading zeros when the integer part
// has no stored digit). The first stored digit is never 0.
struct ScanResult {
  const uint8_t* integer_digits = nullptr;
  const uint8_t* fraction_digits = nullptr;
  const uint8_t* text_end = nullptr;  // the end of the text read
  const uint8_t* end = nullptr;       // the first byte after the digits, when digits were found
  int32_t integer_count = 0;
  int32_t fraction_count = 0;
  // The integer of the first MAX_DIGITS_IN_64_BITS stored digits (of all when there are fewer).
  uint64_t value = 0;
  int32_t adjustment = 0;  // decimal places moved by unstored and fractional digits
  bool digits_found = false;

  int32_t digit_count() const { return integer_count + fraction_count; }
};

// Scans the digits at `at`, before `text_end`: digits with an optional point, or a point and
// digits; none found for any other text (a point alone among them). Leading zeros are skipped;
// at most STORED_DIGITS significant digits are stored. Reads no byte outside the text.
ScanResult scan_digits(const uint8_t* at, const uint8_t* text_end);

// The digits that take part in the conversion, as an integer, and the power of ten that scales
// it: the digits' magnitude is `integer` * 10^`exponent`.
struct SignificantDigits {
  // Below 10^24, or 10^24 itself when 24 nines were rounded up: below 2^80.
  Uint128 integer = 0;
  // Decimal digits of `integer`, 0 to 24: `integer` is at most 10^count. 0 for zero.
  int32_t count = 0;
  // The adjustment, plus the digits dropped by the cut.
  int64_t exponent = 0;
};

// Cuts the stored digits to at most STORED_DIGITS - 1: a 25th digit of 5 or more adds 1 to
// the 24th (which may become 10, carrying into the integer), then trailing zeros are dropped
// and the exponent follows. All-zero digits give count 0.
SignificantDigits cut_digits(const ScanResult& digits);

}  // namespace detail

// The general digit stage: the digits at `at` scanned and cut, into the number's integer and
// exponent. Returns the first byte after them, or null, with a zero integer, when there are none.
const uint8_t* read_digits(const uint8_t* at, const uint8_t* text_end, DecimalNumber& number);

// ---------------------------------------------------------------------------------------------
// The front of the digits stage: at most 19 digits, a word of eight at a time.

// Stands for the length of a run of digits longer than the front takes.
constexpr int32_t TOO_MANY_DIGITS = MAX_DIGITS_IN_64_BITS + 1;

// Takes the digits at `at`, at most 16 of them read in two words, the first of which, xored with
// ZERO_BYTES, is `first`, into `value` and returns their number, or TOO_MANY_DIGITS for more
// than `room`. A run of 16 may go on after them.
inline int32_t take_digit_run(const uint8_t* at, const uint8_t* text_end, uint64_t first,
                              int32_t room, uint64_t& value) {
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

// The digits and the point that the front takes fill at most 20 bytes: when the eight bytes
// from the 17th on are digits, the digits at `at` are more than it takes (or, rarely, a short
// number is followed by a long exponent), and the front declines at once, before it forms
// their integer.
inline bool far_word_is_digits(const uint8_t* at, const uint8_t* text_end) {
  constexpr int32_t FAR_WORD_START = 2 * SWAR_DIGITS;
  static_assert(FAR_WORD_START + SWAR_DIGITS > MAX_DIGITS_IN_64_BITS + 1);
  return text_end - at >= FAR_WORD_START + SWAR_DIGITS &&
         digit_run(load_le64(at + FAR_WORD_START) ^ ZERO_BYTES) == SWAR_DIGITS;
}

// The front's digits when the first word, `word` xored with ZERO_BYTES, holds eight: at most
// MAX_DIGITS_IN_64_BITS digits in all, leading zeros included, so that their integer is exact.
// False for more; an integer part of more than 16 digits is declined as well.
inline bool read_long_plain_digits(const uint8_t* at, const uint8_t* text_end, uint64_t word,
                                   DecimalNumber& number, const uint8_t*& end) {
  uint64_t value = 0;
  // The run of two words holds at most 16 digits, within the room.
  const int32_t integer_run = take_digit_run(at, text_end, word, MAX_DIGITS_IN_64_BITS, value);
  static_assert(2 * SWAR_DIGITS <= MAX_DIGITS_IN_64_BITS);
  const uint8_t* const integer_end = at + integer_run;
  const uint8_t after = integer_end < text_end ? *integer_end : END_OF_TEXT;
  int32_t fraction_run = 0;
  if (after == '.') {
    const uint8_t* const fraction = integer_end + 1;
    fraction_run = take_digit_run(fraction, text_end, load_bytes(fraction, text_end) ^ ZERO_BYTES,
                                  MAX_DIGITS_IN_64_BITS - integer_run, value);
    end = integer_end + 1 + fraction_run;
  } else {
    end = integer_end;
  }
  number.integer = value;
  number.exponent = -fraction_run;
  return fraction_run != TOO_MANY_DIGITS && !is_digit(after);
}

// The front of the digits stage, at `at`: at most MAX_DIGITS_IN_64_BITS digits with an optional
// point, or a point and digits, into the number's integer, which then holds every digit, and
// exponent; `end` is the first byte after them. When the first eight bytes hold the point, the
// point is taken out of the word, the byte after the word moving in at its top, and the digits
// are read at once, with the rest from the next two words; other texts are read by
// read_long_plain_digits. False, for the general form to take the same digits, when there are
// more digits or none, or when far_word_is_digits. Besides that far word, a byte past the digits
// is only looked at inside a word whose digit run has ended before it, so the bytes after the
// number do not change what the front reads, only, through the far word, whether it declines.
inline bool read_plain_digits(const uint8_t* at, const uint8_t* text_end, DecimalNumber& number,
                              const uint8_t*& end) {
  if (far_word_is_digits(at, text_end)) {
    return false;
  }
  const uint64_t word = load_bytes(at, text_end) ^ ZERO_BYTES;
  const int32_t integer_run = digit_run(word);
  if (integer_run == SWAR_DIGITS) {
    return read_long_plain_digits(at, text_end, word, number, end);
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

// ---------------------------------------------------------------------------------------------
// The sign and exponent stages, and the reading they make with the digits stage.

// The sign stage: an optional sign at `at`, which is before `text_end`; returns the byte after it.
inline const uint8_t* read_sign(const uint8_t* at, bool& negative) {
  negative = *at == '-';
  return at + (is_sign(*at) ? 1 : 0);
}

// Digits of an exponent whose value the exponent stage forms at once: nine digits stay below
// 2^32.
inline constexpr int32_t MAX_EXACT_EXPONENT_DIGITS = 9;
static_assert(999999999 <= UINT32_MAX);

// The value of the exponent digits from `digits` to `end`, more than MAX_EXACT_EXPONENT_DIGITS of
// them, or CAPPED_EXPONENT when it is above that: leading zeros add nothing.
inline uint32_t long_exponent_value(const uint8_t* digits, const uint8_t* end) {
  while (*digits == '0' && end - digits > MAX_EXACT_EXPONENT_DIGITS) {
    ++digits;
  }
  if (end - digits > MAX_EXACT_EXPONENT_DIGITS) {
    return CAPPED_EXPONENT;  // a digit that is not 0 leads more than nine
  }
  uint32_t value = 0;
  for (; digits < end; ++digits) {
    value = value * DECIMAL_BASE + static_cast<uint32_t>(*digits - '0');
  }
  return value;
}

// The exponent stage, at `at` after the digits: a letter E, e, D or d with an optional sign, or
// a sign alone, then digits, whose value (leading zeros add nothing; above MAX_DECIMAL_EXPONENT
// it is held at CAPPED_EXPONENT) is added to `exponent` with its sign. Returns the end of the
// number: after the exponent's digits, or `at` when no complete exponent follows, which is then
// not part of the number.
inline const uint8_t* read_exponent(const uint8_t* at, const uint8_t* text_end, int64_t& exponent) {
  if (at == text_end) {
    return at;
  }
  const uint8_t* digits = at;
  if (is_exponent_letter(*digits)) {
    ++digits;
  } else if (!is_sign(*digits)) {
    return at;
  }
  bool negative = false;
  if (digits < text_end && is_sign(*digits)) {
    negative = *digits == '-';
    ++digits;
  }
  const uint8_t* end = digits;
  uint32_t value = 0;  // exact for up to MAX_EXACT_EXPONENT_DIGITS digits
  for (; end < text_end; ++end) {
    const uint32_t digit = static_cast<uint32_t>(*end) - '0';
    if (digit >= DECIMAL_BASE) {
      break;
    }
    value = value * DECIMAL_BASE + digit;
  }
  if (end == digits) {
    return at;  // an incomplete exponent
  }
  if (end - digits > MAX_EXACT_EXPONENT_DIGITS) {
    value = long_exponent_value(digits, end);
  }
  const auto capped = static_cast<int32_t>(std::min(value, uint32_t{CAPPED_EXPONENT}));
  exponent += negative ? -capped : capped;
  return end;
}

// Reads the number at `text`, which is before `text_end`, in three stages: an optional sign;
// digits with an optional point, or a point and digits; an optional exponent. Returns the end of
// the number, the first byte that does not continue it, or null, with a zero integer, when no
// digit was found (a sign or a point alone, or none). Skips no blank; reads no byte at or past
// `text_end`. The bytes after the number do not change what it reads.
inline const uint8_t* read_number(const uint8_t* text, const uint8_t* text_end,
                                  DecimalNumber& number) {
  const uint8_t* const at = read_sign(text, number.negative);
  const uint8_t* digits_end = nullptr;
  if (read_plain_digits(at, text_end, number, digits_end)) {
    number.integer_high = 0;
  } else {
    digits_end = read_digits(at, text_end, number);
    if (digits_end == nullptr) {
      return nullptr;
    }
  }
  return read_exponent(digits_end, text_end, number.exponent);
}

// The blanks, tabs, CR and LF that may stand before the number of a whole text.
inline const uint8_t* skip_blanks(const uint8_t* at, const uint8_t* text_end) {
  // They are all bytes up to ' '.
  while (at < text_end && *at <= ' ' && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) {
    ++at;
  }
  return at;
}

// The reading of a whole text of `length` bytes: blanks, then the number, which is `whole` when
// digits were found and it ends at the end of the text.
inline DecimalNumber read_text(const uint8_t* text, int32_t length) {
  const uint8_t* const text_end = text + length;
  DecimalNumber number{0, 0, 0, false, false};
  if (length == 0) {
    return number;
  }
  // Most texts begin with their number: the blanks are looked for only when no number is found
  // at the start.
  const uint8_t* end = read_number(text, text_end, number);
  if (end == nullptr) {
    const uint8_t* const at = skip_blanks(text, text_end);
    if (at == text || at == text_end) {
      return number;
    }
    end = read_number(at, text_end, number);
  }
  number.whole = end == text_end;
  return number;
}

}  // namespace listio
