#include "listio/real_convert.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listio/byte_order.h"
#include "listio/double_estimate.h"
#include "listio/extended_real.h"
#include "listio/power_tables.h"
#include "runtime/error_report.h"

namespace listio {

using detail::HALF_BITS;

// Stands for every byte at or past the end of the text; it is none of the bytes a number holds.
constexpr uint8_t END_OF_TEXT = 0;
constexpr int32_t DECIMAL_BASE = 10;
constexpr int32_t ROUNDING_DIGIT = 5;
constexpr int32_t BYTE_BITS = 8;
constexpr int32_t SWAR_DIGITS = 8;  // digit values in one 64-bit word
constexpr uint64_t EIGHT_DIGIT_SCALE = 100000000;
// Byte patterns of the eight-at-once digit test.
constexpr uint64_t ZERO_BYTES = 0x3030303030303030;       // '0' in every byte
constexpr uint64_t TEN_TO_HIGH_BIT = 0x7676767676767676;  // lifts 10 and up to bit 7
constexpr uint64_t HIGH_BITS = 0x8080808080808080;
// The inverse of 5 modulo 2^64.
constexpr uint64_t INVERSE_OF_FIVE = 0xCCCCCCCCCCCCCCCD;
static_assert(INVERSE_OF_FIVE * 5 == 1);

// Magnitude bits of the largest binary64 value accepted for single precision: the largest
// binary32 value plus one unit in the last place of binary64 (0x1.fffffe0000001p+127).
constexpr uint64_t SINGLE_RANGE_BOUND = 0x47EFFFFFE0000001;

constexpr int32_t FLOAT_FRACTION_BITS = 23;
constexpr int32_t FLOAT_EXPONENT_BIAS = 127;
constexpr int32_t FLOAT_MIN_EXPONENT = -126;  // of the smallest normal binary32 value
constexpr uint32_t FLOAT_SIGN_BIT = uint32_t{1} << 31;
// Binary64 fraction bits below the binary32 fraction, and half a binary32 unit in them.
constexpr int32_t DROPPED_FRACTION_BITS = detail::DOUBLE_FRACTION_BITS - FLOAT_FRACTION_BITS;
constexpr uint64_t DROPPED_HALF = uint64_t{1} << (DROPPED_FRACTION_BITS - 1);
// Binary64 bits of the smallest normal binary32 value.
constexpr uint64_t SMALLEST_NORMAL_FLOAT =
    uint64_t{FLOAT_MIN_EXPONENT + detail::DOUBLE_EXPONENT_BIAS} << detail::DOUBLE_FRACTION_BITS;
// Moves a binary64 exponent field, shifted to binary32's place, to binary32's bias.
constexpr uint64_t REBIAS = uint64_t{detail::DOUBLE_EXPONENT_BIAS - FLOAT_EXPONENT_BIAS}
                            << FLOAT_FRACTION_BITS;

static constexpr bool is_digit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}
static constexpr bool is_sign(uint8_t byte) {
  return byte == '+' || byte == '-';
}
static constexpr bool is_exponent_letter(uint8_t byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}
static constexpr bool is_leading_space(uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}
static constexpr uint8_t digit_value(uint8_t byte) {
  return static_cast<uint8_t>(byte - '0');
}

// Binary32 bits of a binary64 magnitude no larger than SINGLE_RANGE_BOUND, rounded to nearest
// with ties to even; tiny magnitudes give subnormals or zero.
[[gnu::always_inline]] static inline uint32_t round_to_float_bits(uint64_t magnitude) {
  assert(magnitude <= SINGLE_RANGE_BOUND);
  if (magnitude >= SMALLEST_NORMAL_FLOAT) {
    // Rounding the fraction in place may carry into the exponent field, as it should.
    const uint64_t odd = (magnitude >> DROPPED_FRACTION_BITS) & 1;
    const uint64_t rounded = (magnitude + DROPPED_HALF - 1 + odd) >> DROPPED_FRACTION_BITS;
    return static_cast<uint32_t>(rounded - REBIAS);
  }
  const auto biased = static_cast<int32_t>(magnitude >> detail::DOUBLE_FRACTION_BITS);
  if (biased == 0) {
    return 0;  // binary64 subnormals lie far below half the smallest binary32 subnormal
  }
  const int32_t exponent = biased - detail::DOUBLE_EXPONENT_BIAS;
  const uint64_t significand =
      (magnitude & detail::DOUBLE_FRACTION_MASK) | (uint64_t{1} << detail::DOUBLE_FRACTION_BITS);
  const int32_t shift = DROPPED_FRACTION_BITS + FLOAT_MIN_EXPONENT - exponent;
  if (shift > detail::DOUBLE_FRACTION_BITS + 1) {
    return 0;  // below half the smallest binary32 subnormal
  }
  const uint64_t kept = significand >> shift;
  const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  const bool up = rest > half || (rest == half && (kept & 1) != 0);
  // A carry to 2^23 gives the smallest normal value.
  return static_cast<uint32_t>(kept + (up ? 1 : 0));
}

// The value of eight digit values held in the bytes of a word, the first digit in the lowest
// byte; each is 0 to 9, the last may be 10. Each step joins neighbouring groups, the
// lower-addressed one leading.
static uint64_t eight_digits_value(uint64_t bytes) {
  constexpr uint64_t PAIR_MASK = 0x00FF00FF00FF00FF;
  constexpr uint64_t QUAD_MASK = 0x0000FFFF0000FFFF;
  constexpr uint64_t LOW_HALF_MASK = 0x00000000FFFFFFFF;
  constexpr uint64_t PAIR_SCALE = 100;
  constexpr uint64_t QUAD_SCALE = 10000;
  const uint64_t pairs = (bytes * DECIMAL_BASE + (bytes >> BYTE_BITS)) & PAIR_MASK;
  const uint64_t quads = (pairs * PAIR_SCALE + (pairs >> (2 * BYTE_BITS))) & QUAD_MASK;
  return (quads * QUAD_SCALE + (quads >> (4 * BYTE_BITS))) & LOW_HALF_MASK;
}

// ---------------------------------------------------------------------------------------------
// Scanning and cutting the digits.

int32_t copy_stored_digits(const ScanResult& number, uint8_t* digits) {
  uint8_t* const digits_end = digits + STORED_DIGITS;
  const auto copy = [&digits, digits_end](const uint8_t* from, int32_t count) {
    for (; count >= SWAR_DIGITS && digits_end - digits >= SWAR_DIGITS;
         count -= SWAR_DIGITS, from += SWAR_DIGITS, digits += SWAR_DIGITS) {
      uint64_t word = 0;
      std::memcpy(&word, from, sizeof word);
      word ^= ZERO_BYTES;
      std::memcpy(digits, &word, sizeof word);
    }
    for (; count > 0; --count) {
      *digits++ = digit_value(*from++);
    }
  };
  copy(number.integer_digits, number.integer_count);
  copy(number.fraction_digits, number.fraction_count);
  return number.digit_count();
}

// Skips the zero digits at `at`, eight at a time while a whole word of them lies ahead.
[[gnu::always_inline]] static inline const uint8_t* skip_zero_digits(const uint8_t* at,
                                                                     const uint8_t* text_end) {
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

// The states of the number syntax map onto the phases below: Start and Sign; Point; the
// zeros of LeadingZeros; Integer; Fraction; ExponentLetter or SignExponent with ExponentSign;
// ExponentZeros and ExponentDigits. Where a state stops at the start the end is 0, where it
// stops at the fallback the end is the exponent letter or sign that began the exponent.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the phases of one pass, in order.
ScanResult scan_number(const uint8_t* text, int32_t length) {
  ScanResult number;
  const uint8_t* const text_end = text + length;
  const auto byte_at = [text_end](const uint8_t* at) { return at < text_end ? *at : END_OF_TEXT; };
  const auto offset = [text](const uint8_t* at) { return static_cast<int32_t>(at - text); };
  const auto skip_zeros = [text_end](const uint8_t* at) { return skip_zero_digits(at, text_end); };
  // Takes a run of digits. The number's first 19 digits taken, which are all stored ones (a run
  // stores 25 digits before any it drops), go into the value exactly; past them the words of
  // digits are only counted.
  uint64_t value = 0;
  int32_t exact_room = MAX_DIGITS_IN_64_BITS;  // digits that the value can still take exactly
  const auto take_digits = [text_end, &value, &exact_room](const uint8_t* at) {
    // The first `count` (1 to 8) digit values of a word into the value.
    const auto take = [&value](uint64_t values, int32_t count) {
      // The digits move to the top bytes; the bytes below them read as leading zeros.
      const uint64_t leading = values << (BYTE_BITS * (SWAR_DIGITS - count));
      value = value * POWERS_OF_TEN[static_cast<size_t>(count)] + eight_digits_value(leading);
    };
    while (text_end - at >= SWAR_DIGITS) {
      // Digits become 0 to 9, other bytes 10 up.
      const uint64_t values = load_le64(at) ^ ZERO_BYTES;
      // The high bit of each byte that is not a digit; carries reach only bytes after one.
      const uint64_t others = ((values + TEN_TO_HIGH_BIT) | values) & HIGH_BITS;
      const int32_t taken = others == 0 ? SWAR_DIGITS : std::countr_zero(others) / BYTE_BITS;
      const int32_t exact = taken < exact_room ? taken : exact_room;
      if (exact > 0) {
        take(values, exact);
      }
      exact_room -= taken;
      at += taken;
      if (taken != SWAR_DIGITS) {
        return at;
      }
    }
    for (; at < text_end && is_digit(*at); ++at) {
      if (exact_room > 0) {
        value = value * DECIMAL_BASE + digit_value(*at);
      }
      --exact_room;
    }
    return at;
  };

  const uint8_t* at = text;
  // The blanks, tabs, CR and LF are the bytes up to ' ' that are skipped.
  while (at < text_end && *at <= ' ' && is_leading_space(*at)) {
    ++at;
  }
  uint8_t byte = byte_at(at);
  if (is_sign(byte)) {
    number.negative = byte == '-';
    byte = byte_at(++at);
    if (!is_digit(byte) && byte != '.') {
      return number;  // a sign alone: the number is empty, its end 0
    }
  } else if (!is_digit(byte) && byte != '.') {
    number.end = offset(at);
    return number;
  }

  bool fraction = false;
  if (byte == '.') {
    if (!is_digit(byte_at(++at))) {
      return number;  // a point without a digit: the number is empty, its end 0
    }
    fraction = true;
  } else {
    number.digits_found = true;
    number.integer_digits = skip_zeros(at);
    at = take_digits(number.integer_digits);
    const auto run = static_cast<int32_t>(at - number.integer_digits);
    number.integer_count = run < STORED_DIGITS ? run : STORED_DIGITS;
    number.adjustment = run - number.integer_count;  // digits beyond the stored ones
    if (byte_at(at) == '.') {
      ++at;
      fraction = true;
    }
  }
  if (fraction) {
    number.digits_found = true;
    if (number.integer_count == 0) {
      const uint8_t* const zeros = at;
      at = skip_zeros(at);
      number.adjustment -= static_cast<int32_t>(at - zeros);
    }
    number.fraction_digits = at;
    at = take_digits(at);  // digits beyond the stored ones are ignored
    const auto run = static_cast<int32_t>(at - number.fraction_digits);
    const int32_t room = STORED_DIGITS - number.integer_count;
    number.fraction_count = run < room ? run : room;
    number.adjustment -= number.fraction_count;
  }
  number.value = value;
  number.text_end = text_end;

  byte = byte_at(at);
  const uint8_t* const fallback = at;
  if (is_exponent_letter(byte)) {
    byte = byte_at(++at);
  } else if (!is_sign(byte)) {
    number.end = offset(at);
    return number;
  }
  if (is_sign(byte)) {
    number.exponent_negative = byte == '-';
    byte = byte_at(++at);
  }
  if (!is_digit(byte)) {
    number.end = offset(fallback);  // an incomplete exponent is not part of the number
    return number;
  }
  int32_t exponent = 0;
  for (at = skip_zeros(at); at < text_end && is_digit(*at); ++at) {
    exponent = exponent * DECIMAL_BASE + digit_value(*at);
    if (exponent > MAX_DECIMAL_EXPONENT) {
      exponent = CAPPED_EXPONENT;
      ++at;
      while (at < text_end && is_digit(*at)) {
        ++at;  // the remaining digits are skipped
      }
      break;
    }
  }
  number.exponent = exponent;
  number.end = offset(at);
  return number;
}

// Drops the trailing zero digits of the `count` digits of `value` (below 10^count, leading zeros
// counted) and moves `exponent` up by one for each; a value of 0 loses all of them. A multiple of
// 10 times the inverse of 5 is twice its tenth; rotated by one bit, any other integer gives more
// than the largest tenth.
template <class Exponent>
[[gnu::always_inline]] static inline void drop_trailing_zeros(uint64_t& value, int32_t& count,
                                                              Exponent& exponent) {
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

// The integer of `value`'s digits followed by the `count` (0 to 19) digits at `at`, which lie in
// a text of at least MAX_DIGITS_IN_64_BITS + 1 bytes ending at `text_end`: eight at a time, then
// the last ones from one word inside the text, the one at `at` or the one that ends with them.
static uint64_t append_digits(uint64_t value, const uint8_t* at, int32_t count,
                              const uint8_t* text_end) {
  for (; count >= SWAR_DIGITS; count -= SWAR_DIGITS, at += SWAR_DIGITS) {
    value = value * EIGHT_DIGIT_SCALE + eight_digits_value(load_le64(at) ^ ZERO_BYTES);
  }
  if (count == 0) {
    return value;
  }
  // The digits move to the top bytes; the bytes below them read as leading zeros.
  const int32_t below = BYTE_BITS * (SWAR_DIGITS - count);
  uint64_t digits = 0;
  if (text_end - at >= SWAR_DIGITS) {
    digits = (load_le64(at) ^ ZERO_BYTES) << below;
  } else {
    // Less than a word from the end of a text of 20 bytes or more: the word that ends with the
    // digits lies inside it.
    digits = (load_le64(at + count - SWAR_DIGITS) ^ ZERO_BYTES) & (UINT64_MAX << below);
  }
  return value * POWERS_OF_TEN[static_cast<size_t>(count)] + eight_digits_value(digits);
}

// The integer of the stored digits `from` to `to` (at most 19 of them, 0 for none) of a number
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
      round_up = digit_value(digit) >= ROUNDING_DIGIT;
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
  const int64_t exponent =
      int64_t{number.exponent_negative ? -number.exponent : number.exponent} + adjustment;
  return {integer, count, exponent};
}

// ---------------------------------------------------------------------------------------------
// The shortcuts. Each gives the binary32 bits of a magnitude N * 10^E, N below 2^64 and not 0,
// for the numbers it takes, and those bits are what convert_exactly and the rounding to
// binary32 give, bit for bit; the proof is beside each. The tests and the fuzzer compare the
// whole conversion with convert_real_text_exactly.

// Decimal exponents from 0 to MAX_EXACT_EXPONENT use only the factors 10^1 to 10^8, whose
// significand words 0 to 2 are zero. A digit value below 2^53 has zero low words as well, so
// every word pair of each product is formed: when N * 10^E is below 2^53 too, nothing is
// truncated or rounded and the binary64 result is N * 10^E exactly, which the conversion to
// binary32 rounds once.
constexpr int32_t MAX_EXACT_EXPONENT = 15;
constexpr uint64_t EXACT_LIMIT = uint64_t{1} << (detail::DOUBLE_FRACTION_BITS + 1);
// The largest digit value N for which N * 10^E stays below 2^53.
constexpr std::array<uint64_t, MAX_EXACT_EXPONENT + 1> EXACT_DIGIT_LIMITS = [] {
  std::array<uint64_t, MAX_EXACT_EXPONENT + 1> limits{};
  for (size_t i = 0; i < limits.size(); ++i) {
    limits[i] = (EXACT_LIMIT - 1) / POWERS_OF_TEN[i];
  }
  return limits;
}();

[[gnu::always_inline]] static inline bool exact_product(uint64_t integer, int64_t exponent,
                                                        float& value) {
  if (exponent < 0 || exponent > MAX_EXACT_EXPONENT ||
      integer > EXACT_DIGIT_LIMITS[static_cast<size_t>(exponent)]) {
    return false;
  }
  const uint64_t product = integer * POWERS_OF_TEN[static_cast<size_t>(exponent)];
  value = static_cast<float>(static_cast<int64_t>(product));
  return true;
}

// Products N * 10^E below 2^64 with E from 0 to 19 (MAX_DIGITS_IN_64_BITS), beyond the reach of
// exact_product, are formed exactly by the 80-bit path as well, whatever trailing zeros are
// dropped first: the table entries of 10^1 to 10^27 are the exact powers, and every partial
// product is below 2^64. A word pair (a, b) left out of a product (a + b below 4) is nonzero only
// when the factors have 65 - 16a and 65 - 16b significant bits or more, at least 82 together,
// where a product below 2^64 leaves them at most 65; and the 64-bit result needs no rounding. So
// convert_exactly gives the cut of N * 10^E, normalized as the digit value N * 10^E would be.
[[gnu::always_inline]] static inline bool exact_wide_product(uint64_t integer, int64_t exponent,
                                                             uint32_t& bits) {
  if (exponent < 0 || exponent > MAX_DIGITS_IN_64_BITS ||
      integer > UINT64_MAX / POWERS_OF_TEN[static_cast<size_t>(exponent)]) {
    return false;
  }
  const uint64_t product = integer * POWERS_OF_TEN[static_cast<size_t>(exponent)];
  bits = round_to_float_bits(normal_double_bits(digits_to_extended(product)));
  return true;
}

// Digit values N below 2^24 with decimal exponents -1 to -7 are converted with one product by
// an entry of the negative table, whose truncations and roundings together move the binary64
// result by less than a relative 2^-51.9. N / 10^k is never a binary32 tie (a dyadic N / 10^k
// has fewer than 24 significant bits), and it lies at least a relative 1 / (10^k * 2^25) >=
// 2^-48.3 from every binary32 tie, so the binary32 result is N / 10^k rounded to nearest: the
// quotient of the exactly representable single-precision operands, which IEEE division
// rounds once.
constexpr int32_t MAX_QUOTIENT_EXPONENT = 7;
constexpr uint64_t QUOTIENT_DIVIDEND_LIMIT = uint64_t{1} << 24;
constexpr std::array<float, MAX_QUOTIENT_EXPONENT + 1> QUOTIENT_DIVISORS = {1.0f, 1e1f, 1e2f, 1e3f,
                                                                            1e4f, 1e5f, 1e6f, 1e7f};

[[gnu::always_inline]] static inline bool single_quotient(uint64_t integer, int64_t exponent,
                                                          float& value) {
  if (exponent >= 0 || exponent < -MAX_QUOTIENT_EXPONENT || integer >= QUOTIENT_DIVIDEND_LIMIT) {
    return false;
  }
  value = static_cast<float>(static_cast<int32_t>(integer)) /
          QUOTIENT_DIVISORS[static_cast<size_t>(-exponent)];
  return true;
}

// A magnitude below 10^-46 gives zero: the 80-bit product and the cut to binary64 stay within a
// few binary64 units of it, far below the smallest binary32 tie 2^-150 (about 7e-46).
constexpr int32_t ZERO_DECADE = -46;

// `count` digits bound N by 10^count.
[[gnu::always_inline]] static inline bool vanishing(int32_t count, int64_t exponent,
                                                    uint32_t& bits) {
  if (count + exponent > ZERO_DECADE) {
    return false;
  }
  bits = 0;
  return true;
}

// A shortcut gives these bits, those of infinity, for a magnitude beyond the single-precision
// range that stays within the binary64 range: the text is refused with REAL_MATH_OVERFLOW.
constexpr uint32_t BEYOND_SINGLE_RANGE = 0x7F800000;

// N * 10^E is at least 10^(count - 1 + E). From 10^39 up it is beyond the single range, and so is
// the conversion's binary64 result: the table powers, the truncated products and the cut to 53
// bits move it by less than a relative 2^-50. Below 10^308 (count + E at most 308) that result
// is finite, so there is no binary64 overflow to report first.
constexpr int32_t BEYOND_DECADE = 39;
constexpr int32_t DOUBLE_DECADE = 308;

[[gnu::always_inline]] static inline bool beyond_single(int32_t count, int64_t exponent,
                                                        uint32_t& bits) {
  if (count - 1 + exponent < BEYOND_DECADE || count + exponent > DOUBLE_DECADE) {
    return false;
  }
  bits = BEYOND_SINGLE_RANGE;
  return true;
}

// Any other digit value N below 2^64 with a magnitude N * 10^E up to 10^39 is estimated in
// binary64 as N times the nearest binary64 10^E, within 3.01 units in the last place of the
// estimate. The exponents of the binary64 table take at most two products by extended table
// entries, which with the cut to 53 bits leave the conversion's binary64 result within 2.02
// units of N * 10^E. Unless the estimate lies within ESTIMATE_MARGIN units of a binary32 tie,
// no tie lies between any two of them, and the binary32 result is the estimate rounded to
// nearest. Estimates more than 4 * ESTIMATE_MARGIN units above the single range bound leave the
// result above it too; those near the bound take the long way.
constexpr int32_t ESTIMATE_DECADE = 39;
constexpr uint64_t ESTIMATE_MARGIN = 16;
// Estimates this far below the single-precision range bound leave the result below it too, and
// estimates this far above it leave the result above it: beyond the single range.
constexpr uint64_t ESTIMATE_CEILING = SINGLE_RANGE_BOUND - 1 - 4 * ESTIMATE_MARGIN;
constexpr uint64_t ESTIMATE_BEYOND = SINGLE_RANGE_BOUND + 4 * ESTIMATE_MARGIN;
// The binary64 exponent field of 2^-126, the smallest normal binary32 value.
constexpr int32_t SMALLEST_NORMAL_FLOAT_FIELD = FLOAT_MIN_EXPONENT + detail::DOUBLE_EXPONENT_BIAS;

[[gnu::always_inline]] static inline bool clear_estimate(uint64_t integer, int32_t count,
                                                         int64_t exponent, uint32_t& bits) {
  if (count + exponent > ESTIMATE_DECADE || exponent < DOUBLE_POWERS_FIRST ||
      exponent > DOUBLE_POWERS_LAST) {
    return false;
  }
  const double estimate = static_cast<double>(integer) *
                          DOUBLE_POWERS[static_cast<size_t>(exponent - DOUBLE_POWERS_FIRST)];
  const uint64_t estimate_bits = std::bit_cast<uint64_t>(estimate);
  if (estimate_bits > ESTIMATE_CEILING) {
    if (estimate_bits > ESTIMATE_BEYOND) {
      bits = BEYOND_SINGLE_RANGE;
      return true;
    }
    return false;
  }
  const auto field = static_cast<int32_t>(estimate_bits >> detail::DOUBLE_FRACTION_BITS);
  // The distance of the bits below the last place of the binary32 result from half that place,
  // within ESTIMATE_MARGIN when the dropped bits lie from half - margin to half + margin.
  const auto near_half = [](uint64_t dropped, uint64_t half) {
    return dropped - (half - ESTIMATE_MARGIN) <= 2 * ESTIMATE_MARGIN;
  };
  if (field >= SMALLEST_NORMAL_FLOAT_FIELD) {
    // A normal result: the binary64 fraction bits below the binary32 fraction.
    if (near_half(estimate_bits & ((uint64_t{1} << DROPPED_FRACTION_BITS) - 1), DROPPED_HALF)) {
      return false;  // too near a binary32 tie to tell
    }
    // Rounded to nearest, clear of a tie; a carry may reach the exponent field, as it should.
    bits =
        static_cast<uint32_t>(((estimate_bits + DROPPED_HALF) >> DROPPED_FRACTION_BITS) - REBIAS);
    return true;
  }
  // A subnormal result, whose last place is 2^-149: more significand bits are dropped.
  const int32_t below = DROPPED_FRACTION_BITS + SMALLEST_NORMAL_FLOAT_FIELD - field;
  if (below > detail::DOUBLE_FRACTION_BITS + 1) {
    bits = 0;  // below 2^-151, clear of the smallest tie 2^-150
    return true;
  }
  const uint64_t significand = (estimate_bits & detail::DOUBLE_FRACTION_MASK) |
                               (uint64_t{1} << detail::DOUBLE_FRACTION_BITS);
  const uint64_t half = uint64_t{1} << (below - 1);
  if (near_half(significand & ((uint64_t{1} << below) - 1), half)) {
    return false;  // too near a binary32 tie to tell
  }
  // Rounded to nearest, clear of a tie; a carry to 2^23 gives the smallest normal value.
  bits = static_cast<uint32_t>((significand + half) >> below);
  return true;
}

// Any other digit value N below 2^64 with an exponent of the tables: the binary64 result of the
// exact path when an estimate to 128 bits tells it (estimate_double_bits), then the range check
// and the rounding to binary32 of check_range. That result is normal, never a binary64
// overflow. This takes the numbers near a binary32 tie that clear_estimate cannot tell, unless
// they lie next to a point where the exact path's cut to binary64 changes.
[[gnu::always_inline]] static inline bool wide_estimate(uint64_t integer, int64_t exponent,
                                                        uint32_t& bits) {
  uint64_t double_bits = 0;
  if (!estimate_double_bits(integer, exponent, double_bits)) {
    return false;
  }
  bits = double_bits > SINGLE_RANGE_BOUND ? BEYOND_SINGLE_RANGE : round_to_float_bits(double_bits);
  return true;
}

// Digit values N from 2^64 up, with an exponent E other than 0: the exact path scales only their
// top 64 bits (scale_by_power_of_ten clears the rest), so its products and its cut to binary64 are
// those of the top 64 bits, N >> s, with the exponent moved by s. Its binary64 result is that of
// (N >> s) * 10^E times 2^s, a normal value whatever s (N * 10^E lies from 10^-45 to below
// 10^63), and wide_estimate tells it likewise. For E = 0 the exact path takes every bit of N.
[[gnu::always_inline]] static inline bool wide_estimate_of_top_bits(Uint128 integer,
                                                                    int64_t exponent,
                                                                    uint32_t& bits) {
  if (exponent == 0) {
    return false;
  }
  const int32_t shift = HALF_BITS - std::countl_zero(static_cast<uint64_t>(integer >> HALF_BITS));
  uint64_t double_bits = 0;
  if (!estimate_double_bits(static_cast<uint64_t>(integer >> shift), exponent, double_bits)) {
    return false;
  }
  double_bits += static_cast<uint64_t>(shift) << detail::DOUBLE_FRACTION_BITS;
  bits = double_bits > SINGLE_RANGE_BOUND ? BEYOND_SINGLE_RANGE : round_to_float_bits(double_bits);
  return true;
}

// True with the positive single-precision value of N * 10^E, N not 0, when one of the two
// shortcuts that take most amounts knows it.
[[gnu::always_inline]] static inline bool convert_by_single_shortcut(uint64_t integer,
                                                                     int64_t exponent,
                                                                     float& value) {
  return single_quotient(integer, exponent, value) || exact_product(integer, exponent, value);
}

// True with the binary32 bits of N * 10^E, N not 0 and of `count` digits, when one of the other
// shortcuts knows them (or BEYOND_SINGLE_RANGE), each shortcut likewise.
[[gnu::always_inline]] static inline bool convert_by_other_shortcut(uint64_t integer, int32_t count,
                                                                    int64_t exponent,
                                                                    uint32_t& bits) {
  return vanishing(count, exponent, bits) || exact_wide_product(integer, exponent, bits) ||
         clear_estimate(integer, count, exponent, bits) || beyond_single(count, exponent, bits) ||
         wide_estimate(integer, exponent, bits);
}

// True with the binary32 bits of N * 10^E, N not 0 and of `count` digits, when a shortcut knows
// them (or BEYOND_SINGLE_RANGE).
[[gnu::always_inline]] static inline bool convert_integer_by_shortcut(uint64_t integer,
                                                                      int32_t count,
                                                                      int64_t exponent,
                                                                      uint32_t& bits) {
  float value = 0.0f;
  if (convert_by_single_shortcut(integer, exponent, value)) {
    bits = std::bit_cast<uint32_t>(value);
    return true;
  }
  return convert_by_other_shortcut(integer, count, exponent, bits);
}

// True with the binary32 bits of the cut digits when a shortcut knows them (or
// BEYOND_SINGLE_RANGE), each shortcut likewise. All-zero digits give zero whatever the exponent, as
// convert_exactly does.
[[gnu::always_inline]] static inline bool convert_by_shortcut(const SignificantDigits& digits,
                                                              uint32_t& bits) {
  if (digits.count == 0) {
    bits = 0;
    return true;
  }
  if (digits.integer >> HALF_BITS != 0) {
    return wide_estimate_of_top_bits(digits.integer, digits.exponent, bits);
  }
  return convert_integer_by_shortcut(static_cast<uint64_t>(digits.integer), digits.count,
                                     digits.exponent, bits);
}

// ---------------------------------------------------------------------------------------------
// The exact path and the checks.

DoubleResult convert_exactly(const SignificantDigits& digits) {
  if (digits.count == 0) {
    return {};
  }
  if (digits.exponent > MAX_DECIMAL_EXPONENT) {
    return {std::bit_cast<double>(detail::DOUBLE_INFINITY_BITS), DoubleStatus::OVERFLOW};
  }
  if (digits.exponent < -MAX_DECIMAL_EXPONENT) {
    return {0.0, DoubleStatus::UNDERFLOW};
  }
  if (digits.exponent > -SMALL_DECIMAL_EXPONENT_LIMIT &&
      digits.exponent < SMALL_DECIMAL_EXPONENT_LIMIT) {
    // The digits' value lies between 1 and 2^80 and the power between 10^-63 and 10^63: the
    // products meet neither end of the extended range and the result is a normal binary64 value.
    const uint64_t bits = normal_double_bits(scale_by_small_power_of_ten(
        digits_to_extended(digits.integer), static_cast<int32_t>(digits.exponent)));
    return {std::bit_cast<double>(bits), DoubleStatus::EXACT_OR_ROUNDED};
  }
  return round_to_double(scale_by_power_of_ten(digits_to_extended(digits.integer),
                                               static_cast<int32_t>(digits.exponent)));
}

// A result the conversion gives: the single-precision value, or the refusing error. The flag
// and the code are one 8-byte word, laid out as the first eight bytes of RealConversion, so that
// the result passes between functions in two registers: a byte and a word stored apart and read
// back together stall the return.
static_assert(offsetof(RealConversion, error) == sizeof(uint32_t) &&
              offsetof(RealConversion, value) == sizeof(uint64_t));
constexpr int32_t OK_SHIFT = field_shift_in_word(offsetof(RealConversion, ok), sizeof(bool));
constexpr int32_t ERROR_SHIFT =
    field_shift_in_word(offsetof(RealConversion, error), sizeof(runtime::ErrorCode));

struct Outcome {
  uint64_t head;  // the flag at OK_SHIFT, the code at ERROR_SHIFT
  float value;

  bool ok() const { return ((head >> OK_SHIFT) & 1) != 0; }
  runtime::ErrorCode error() const {
    return static_cast<runtime::ErrorCode>(static_cast<uint32_t>(head >> ERROR_SHIFT));
  }
};

static constexpr Outcome accepted(float value) {
  return {uint64_t{1} << OK_SHIFT |
              uint64_t{static_cast<uint32_t>(runtime::ErrorCode::INVALID_REAL)} << ERROR_SHIFT,
          value};
}

static constexpr Outcome refused(runtime::ErrorCode error) {
  return {uint64_t{static_cast<uint32_t>(error)} << ERROR_SHIFT, 0.0f};
}

// A magnitude that a shortcut gave, for a number that is the whole text or not, with the checks
// in the order of check_range (a shortcut never meets a binary64 overflow).
[[gnu::always_inline]] static inline Outcome accept_single(bool whole, bool negative,
                                                           uint32_t bits) {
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
[[gnu::always_inline]] static inline Outcome check_range(bool whole, bool negative,
                                                         DoubleResult magnitude) {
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

// True when the number is the whole text, as the checks want it.
static bool is_whole(const ScanResult& number, int32_t length) {
  return number.digits_found && number.end == length;
}

// ---------------------------------------------------------------------------------------------
// Plain numbers: the common texts in one pass.

// A text that is a number and nothing else, with at most MAX_DIGITS_IN_64_BITS digits before
// its exponent, leading zeros included, and an explicit exponent of at most
// MAX_PLAIN_EXPONENT_DIGITS digits, leading zeros included. Its magnitude is `integer` *
// 10^`exponent`; `integer` holds every digit before the exponent, trailing zeros included.
struct PlainNumber {
  uint64_t integer;
  int32_t exponent;
  bool negative;
};

constexpr int32_t MAX_PLAIN_EXPONENT_DIGITS = 4;

// The `rest` bytes from `at` to the end of the text, which are from one to two pieces of type
// Piece, as two pieces that overlap where `rest` is less than two: the first piece at `at`, the
// last ending at the end, moved up to its place in the word.
template <typename Piece>
[[gnu::always_inline]] static inline uint64_t load_overlapping_pieces(const uint8_t* at,
                                                                      const uint8_t* text_end,
                                                                      int32_t rest) {
  Piece first = 0;
  Piece last = 0;
  std::memcpy(&first, at, sizeof first);
  std::memcpy(&last, text_end - sizeof last, sizeof last);
  return from_little_endian(first) |
         uint64_t{from_little_endian(last)}
             << (BYTE_BITS * (rest - static_cast<int32_t>(sizeof last)));
}

// The bytes from `at` to the end of the text, at most eight, the first in the lowest byte of the
// word; the bytes past the end read as 0. Reads no byte outside the text: a short rest is read
// as two overlapping pieces.
[[gnu::always_inline]] static inline uint64_t load_bytes(const uint8_t* at,
                                                         const uint8_t* text_end) {
  const auto rest = static_cast<int32_t>(text_end - at);
  if (rest >= SWAR_DIGITS) {
    return load_le64(at);
  }
  if (rest >= static_cast<int32_t>(sizeof(uint32_t))) {
    return load_overlapping_pieces<uint32_t>(at, text_end, rest);
  }
  if (rest >= static_cast<int32_t>(sizeof(uint16_t))) {
    return load_overlapping_pieces<uint16_t>(at, text_end, rest);
  }
  return rest > 0 ? *at : 0;
}

// The leading digits of a word of bytes xored with ZERO_BYTES (digits become 0 to 9, other
// bytes 10 up): how many there are, 8 when every byte is one.
[[gnu::always_inline]] static inline int32_t digit_run(uint64_t values) {
  // The high bit of each byte that is not a digit; carries reach only bytes after one.
  const uint64_t others = ((values + TEN_TO_HIGH_BIT) | values) & HIGH_BITS;
  return std::countr_zero(others) / BYTE_BITS;
}

// The first `count` (0 to 7) digit values of a word, moved to its top bytes; the bytes below
// them read as leading zeros.
[[gnu::always_inline]] static inline uint64_t leading_digits(uint64_t values, int32_t count) {
  // Two shifts, so that a count of 0 shifts every byte out.
  return values << (BYTE_BITS * (SWAR_DIGITS - 1 - count)) << BYTE_BITS;
}

// The value of the first `count` (0 to 7) digit values of a word. Up to four are formed in 32
// bits, with one multiplication fewer on the way to the value: most amounts are that short.
[[gnu::always_inline]] static inline uint64_t leading_digits_value(uint64_t values, int32_t count) {
  constexpr int32_t SHORT_DIGITS = 4;
  if (count > SHORT_DIGITS) {
    return eight_digits_value(leading_digits(values, count));
  }
  // The digits move to the top bytes of the low half; the bytes below them read as zeros.
  const auto bytes = static_cast<uint32_t>(values << (BYTE_BITS * (SHORT_DIGITS - count)));
  constexpr uint32_t PAIR_MASK = 0x00FF00FF;
  constexpr uint32_t PAIR_SCALE = 100;
  constexpr uint32_t LOW_WORD_MASK = 0xFFFF;
  const uint32_t pairs = (bytes * DECIMAL_BASE + (bytes >> BYTE_BITS)) & PAIR_MASK;
  return (pairs * PAIR_SCALE + (pairs >> (2 * BYTE_BITS))) & LOW_WORD_MASK;
}

// Stands for the length of a run of digits longer than a plain number takes.
constexpr int32_t TOO_MANY_DIGITS = MAX_DIGITS_IN_64_BITS + 1;

// Takes the digits at `at`, at most 16 of them read in two words, into `value` and returns their
// number, or TOO_MANY_DIGITS for more than `room`. A longer run leaves a digit after them, which
// no plain number has there.
[[gnu::always_inline]] static inline int32_t take_digit_run(const uint8_t* at,
                                                            const uint8_t* text_end, int32_t room,
                                                            uint64_t& value) {
  const uint64_t first = load_bytes(at, text_end) ^ ZERO_BYTES;
  const int32_t first_run = digit_run(first);
  if (first_run > room) {
    return TOO_MANY_DIGITS;
  }
  if (first_run < SWAR_DIGITS) {
    value = value * POWERS_OF_TEN[static_cast<size_t>(first_run)] +
            leading_digits_value(first, first_run);
    return first_run;
  }
  const uint8_t* const second_at = at + SWAR_DIGITS;
  const uint64_t second = load_bytes(second_at, text_end) ^ ZERO_BYTES;
  const int32_t second_run = digit_run(second);
  if (SWAR_DIGITS + second_run > room) {
    return TOO_MANY_DIGITS;
  }
  const uint64_t second_digits =
      second_run == SWAR_DIGITS ? second : leading_digits(second, second_run);
  value = (value * EIGHT_DIGIT_SCALE + eight_digits_value(first)) *
              POWERS_OF_TEN[static_cast<size_t>(second_run)] +
          eight_digits_value(second_digits);
  return SWAR_DIGITS + second_run;
}

// The digits of a plain number before its exponent when a run has eight digits or more: at
// most MAX_DIGITS_IN_64_BITS digits in all, leading zeros included, so that their integer is
// exact. False for any other text.
[[gnu::always_inline]] static inline bool read_long_plain_digits(const uint8_t* at,
                                                                 const uint8_t* text_end,
                                                                 PlainNumber& number,
                                                                 const uint8_t*& end) {
  uint64_t value = 0;
  const int32_t integer_run = take_digit_run(at, text_end, MAX_DIGITS_IN_64_BITS, value);
  if (integer_run == TOO_MANY_DIGITS) {
    return false;
  }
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
[[gnu::always_inline]] static inline bool read_plain_digits(const uint8_t* at,
                                                            const uint8_t* text_end,
                                                            PlainNumber& number,
                                                            const uint8_t*& end) {
  const uint64_t word = load_bytes(at, text_end) ^ ZERO_BYTES;
  const int32_t integer_run = digit_run(word);
  if (integer_run == SWAR_DIGITS) {
    return read_long_plain_digits(at, text_end, number, end);
  }
  constexpr uint64_t POINT_VALUE = '.' ^ '0';
  if (((word >> (BYTE_BITS * integer_run)) & 0xFF) != POINT_VALUE) {
    number.integer = leading_digits_value(word, integer_run);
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
    number.integer = leading_digits_value(digits, run);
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
                     leading_digits_value(more, more_run);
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
                   leading_digits_value(last_word, last_run);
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
[[gnu::always_inline]] static inline const uint8_t* read_plain_number(const uint8_t* text,
                                                                      const uint8_t* stop,
                                                                      PlainNumber& number) {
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

// Decimal digits of a value that is not 0.
[[gnu::always_inline]] static inline int32_t decimal_digit_count(uint64_t value) {
  // floor(log10(2^bits)) as bits * 1233 / 4096, exact for bits up to 64; the value has that
  // many digits and one more from the next power of ten up.
  constexpr int32_t LOG10_2_SCALED = 1233;
  constexpr int32_t LOG10_2_SHIFT = 12;
  const int32_t bits = HALF_BITS - std::countl_zero(value);
  const int32_t guess = (bits * LOG10_2_SCALED) >> LOG10_2_SHIFT;
  return guess + (value >= POWERS_OF_TEN[static_cast<size_t>(guess)] ? 1 : 0);
}

// The exact path for a plain number, with its trailing zeros dropped as cut_digits drops them.
// Conversions mostly meet plain numbers that a shortcut takes, so it is called out of line, as the
// general path is: its frame, with the registers it needs, is not set up for every number.
[[gnu::noinline, gnu::flatten]] static Outcome convert_plain_exactly(uint64_t integer,
                                                                     int32_t count,
                                                                     int64_t exponent,
                                                                     bool negative) {
  drop_trailing_zeros(integer, count, exponent);
  return check_range(true, negative, convert_exactly({integer, count, exponent}));
}

// A plain number through the shortcuts or the exact path. The shortcuts take N * 10^E with the
// trailing zeros still in N: each gives the binary32 value of N * 10^E rounded to nearest, or the
// rounding of an estimate of it whose bound holds for any N below 2^64, and their conditions on
// N, E and the count hold for the cut digits as well wherever the proofs need them there: the
// product and the magnitude bounds are the same, and dropping zeros only raises E, by less than
// a product below 2^53 allows.
[[gnu::always_inline]] static inline Outcome convert_plain(const PlainNumber& number) {
  const uint64_t integer = number.integer;
  uint32_t bits = 0;
  if (integer == 0) {
    return accept_single(true, number.negative, bits);
  }
  // The value of the shortcuts that take most amounts takes its sign without leaving the
  // floating-point registers.
  float value = 0.0f;
  if (convert_by_single_shortcut(integer, number.exponent, value)) {
    return accepted(number.negative ? -value : value);
  }
  const int32_t count = decimal_digit_count(integer);
  if (convert_by_other_shortcut(integer, count, number.exponent, bits)) {
    return accept_single(true, number.negative, bits);
  }
  return convert_plain_exactly(integer, count, number.exponent, number.negative);
}

// Any text but a plain number: scanned and cut in full, then each shortcut, else the exact path,
// then the checks. Out of line, so that the plain numbers' path, which runs far more often, keeps
// its registers and stack frame to what it needs itself.
[[gnu::flatten, gnu::noinline]] static Outcome convert_general(const uint8_t* text,
                                                               int32_t length) {
  const ScanResult number = scan_number(text, length);
  const SignificantDigits digits = cut_digits(number);
  uint32_t bits = 0;
  if (convert_by_shortcut(digits, bits)) {
    return accept_single(is_whole(number, length), number.negative, bits);
  }
  return check_range(is_whole(number, length), number.negative, convert_exactly(digits));
}

// The longest plain number: a sign, MAX_DIGITS_IN_64_BITS digits with a point, an exponent
// letter, a sign and MAX_PLAIN_EXPONENT_DIGITS digits. Longer texts go to the general path at
// once.
constexpr int32_t MAX_PLAIN_LENGTH = 1 + MAX_DIGITS_IN_64_BITS + 1 + 2 + MAX_PLAIN_EXPONENT_DIGITS;

// A plain number is the whole text when its end is the text's.
[[gnu::always_inline]] static inline bool read_plain_text(const uint8_t* text, int32_t length,
                                                          PlainNumber& number) {
  return length <= MAX_PLAIN_LENGTH &&
         read_plain_number(text, text + length, number) == text + length;
}

[[gnu::always_inline]] static inline Outcome convert(const uint8_t* text, int32_t length) {
  PlainNumber plain{};
  if (read_plain_text(text, length, plain)) {
    return convert_plain(plain);
  }
  return convert_general(text, length);
}

[[gnu::always_inline]] static inline RealConversion conversion_of(Outcome outcome) {
  RealConversion conversion;
  std::memcpy(static_cast<void*>(&conversion), &outcome.head, sizeof outcome.head);
  conversion.value = outcome.value;
  return conversion;
}

// Out of line whatever its size, so that the link-time optimizer does not merge the whole
// conversion into a caller's loop (the benchmark's, the fuzzer's) on some builds and not others.
[[gnu::flatten, gnu::noinline]] RealConversion convert_real_text(const uint8_t* text,
                                                                 int32_t length) {
  return conversion_of(convert(text, length));
}

// Out of line, so that the report's frame is not set up for every conversion.
[[gnu::noinline, gnu::cold, noreturn]] static void refuse(runtime::ErrorCode error) {
  runtime::raise_run_time_error(error, runtime::StatementKind::READ);
}

[[gnu::flatten]] void convert_real(const uint8_t* text, int32_t length, float* real) {
  const Outcome outcome = convert(text, length);
  if (!outcome.ok()) {
    refuse(outcome.error());
  }
  *real = outcome.value;
}

[[gnu::flatten]] TerminatedRealConversion convert_terminated_real(const uint8_t* text,
                                                                  const uint8_t* stop,
                                                                  uint8_t terminator) {
  PlainNumber plain{};
  const uint8_t* const end = read_plain_number(text, stop, plain);
  if (end == nullptr || end == stop || *end != terminator) {
    return {};
  }
  const Outcome outcome = convert_plain(plain);
  return {static_cast<int32_t>(end - text), outcome.ok(), outcome.error(), outcome.value};
}

RealConversion convert_real_text_exactly(const uint8_t* text, int32_t length) {
  const ScanResult number = scan_number(text, length);
  return conversion_of(
      check_range(is_whole(number, length), number.negative, convert_exactly(cut_digits(number))));
}

}  // namespace listio
