#include "listio/real_convert.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listio/extended_real.h"
#include "listio/power_tables.h"
#include "runtime/error_report.h"

namespace listio {

using detail::HALF_BITS;
using detail::MAX_DECIMAL_EXPONENT;
using detail::MAX_DIGITS_IN_64_BITS;
using detail::STORED_DIGITS;
using detail::Uint128;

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
// The exponent field of an integer whose bit 79 is its leading bit.
constexpr int32_t INTEGER_EXPONENT = EXTENDED_EXPONENT_BIAS + EXTENDED_SIGNIFICAND_BITS - 1;
constexpr int32_t OCTAL_BASE = 8;
constexpr int32_t OCTAL_DIGIT_BITS = 3;
constexpr uint32_t OCTAL_DIGIT_MASK = OCTAL_BASE - 1;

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

// 10^0 to 10^19, every power of ten below 2^64.
constexpr std::array<uint64_t, MAX_DIGITS_IN_64_BITS + 1> POWERS_OF_TEN = [] {
  std::array<uint64_t, MAX_DIGITS_IN_64_BITS + 1> powers{};
  uint64_t power = 1;
  for (uint64_t& entry : powers) {
    entry = power;
    power *= DECIMAL_BASE;
  }
  return powers;
}();

// Four kinds of numbers have a result known without the extended arithmetic; for each the
// conversion below gives what the full conversion gives, bit for bit.
//
// Decimal exponents from 0 to MAX_EXACT_EXPONENT use only the factors 10^1 to 10^8, whose
// significand words 0 to 2 are zero. A digit value below 2^53 has zero low words as well, so
// every word pair of each product is formed: when N * 10^E is below 2^53 too, nothing is
// truncated or rounded and the binary64 result is N * 10^E exactly.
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

// Any other digit value N below 2^64 with a magnitude N * 10^E from 10^-46 to 10^39 is
// estimated in binary64 as N times the nearest binary64 10^E, within 3.01 units in the last
// place of the estimate. The exponents of the binary64 table take at most two products by
// extended table entries, which with the cut to 53 bits leave the conversion's binary64 result
// within 2.02 units of N * 10^E. Unless the estimate lies within ESTIMATE_MARGIN units of a
// binary32 tie, no tie lies between any two of them, and the binary32 result is the estimate
// rounded to nearest; estimates near or above the largest binary32 value take the long way.
// Below 10^-46 the result is zero, far from the smallest tie 2^-150.
constexpr int32_t ZERO_DECADE = -46;
constexpr int32_t ESTIMATE_DECADE = 39;
constexpr uint64_t ESTIMATE_MARGIN = 16;
// Estimates this far below the single-precision range bound leave the result below it too.
constexpr uint64_t ESTIMATE_CEILING = SINGLE_RANGE_BOUND - 1 - 4 * ESTIMATE_MARGIN;
// The binary64 exponent field of 2^-126, the smallest normal binary32 value.
constexpr int32_t SMALLEST_NORMAL_FLOAT_FIELD = FLOAT_MIN_EXPONENT + detail::DOUBLE_EXPONENT_BIAS;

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

// The integer of `count` (at most 24) digit values, of which the last may be 10: at most 10^24.
static Uint128 digits_integer(const uint8_t* digits, int32_t count) {
  assert(count >= 0 && count < STORED_DIGITS);
  if (count <= MAX_DIGITS_IN_64_BITS) {
    uint64_t value = 0;
    for (int32_t i = 0; i < count; ++i) {
      value = value * DECIMAL_BASE + digits[i];
    }
    return value;
  }
  // 20 to 24 digits: the leading ones one by one, the last 16 in two groups of eight. A last
  // digit of 10 joins its neighbour as at most 9 * 10 + 10 and keeps every group in place.
  const int32_t head_count = count - 2 * SWAR_DIGITS;
  uint64_t head = 0;
  for (int32_t i = 0; i < head_count; ++i) {
    head = head * DECIMAL_BASE + digits[i];
  }
  uint64_t middle = 0;
  uint64_t tail = 0;
  std::memcpy(&middle, digits + head_count, sizeof middle);
  std::memcpy(&tail, digits + head_count + SWAR_DIGITS, sizeof tail);
  return (Uint128{head} * EIGHT_DIGIT_SCALE + eight_digits_value(middle)) * EIGHT_DIGIT_SCALE +
         eight_digits_value(tail);
}

// The extended value of an integer, exactly, normalized; zero for 0.
static ExtendedReal integer_to_extended(uint64_t value) {
  if (value == 0) {
    return {};
  }
  const int32_t zeros = std::countl_zero(value);
  const int32_t field = INTEGER_EXPONENT - detail::WORD_BITS - zeros;
  return {value << zeros, 0, static_cast<uint16_t>(field)};
}

// The extended value of an integer below 2^80, exactly, normalized; zero for 0.
static ExtendedReal wide_integer_to_extended(Uint128 value) {
  if (value >> HALF_BITS == 0) {
    return integer_to_extended(static_cast<uint64_t>(value));
  }
  const int32_t shift =
      detail::leading_zeros(value) - (detail::ACCUMULATOR_BITS - EXTENDED_SIGNIFICAND_BITS);
  return detail::make_extended(value << shift, INTEGER_EXPONENT - shift);
}

// What the scanner finds. The stored digits are not copied: they are the first
// `integer_count` digits of the integer part (after its leading zeros) followed by the first
// `fraction_count` digits of the fraction (after its leading zeros when the integer part has
// no stored digit).
struct ScanFields {
  const uint8_t* integer_digits = nullptr;
  const uint8_t* fraction_digits = nullptr;
  int32_t integer_count = 0;
  int32_t fraction_count = 0;
  uint64_t value = 0;  // the integer of the stored digits, modulo 2^64
  int32_t adjustment = 0;
  int32_t exponent = 0;
  int32_t end = 0;
  bool negative = false;
  bool exponent_negative = false;
  bool digits_found = false;
};

// Writes the digit values of the stored digits to `digits`, which has room for STORED_DIGITS.
static void copy_stored_digits(const ScanFields& fields, uint8_t* digits) {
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
  copy(fields.integer_digits, fields.integer_count);
  copy(fields.fraction_digits, fields.fraction_count);
}

// The states of the number syntax map onto the phases below: Start and Sign; Point; the
// zeros of LeadingZeros; Integer; Fraction; ExponentLetter or SignExponent with ExponentSign;
// ExponentZeros and ExponentDigits. Where a state stops at the start the end is 0, where it
// stops at the fallback the end is the exponent letter or sign that began the exponent.
[[gnu::always_inline]] static inline ScanFields scan(const uint8_t* text, int32_t length) {
  ScanFields fields;
  const uint8_t* const text_end = text + length;
  const auto byte_at = [text_end](const uint8_t* at) { return at < text_end ? *at : END_OF_TEXT; };
  const auto offset = [text](const uint8_t* at) { return static_cast<int32_t>(at - text); };
  const auto skip_zeros = [text_end](const uint8_t* at) {
    while (at < text_end && *at == '0') {
      ++at;
    }
    return at;
  };
  // Takes a run of digits into the value; the integer of the stored digits is exact as long
  // as every digit of the run is stored and at most 19 are.
  uint64_t value = 0;
  const auto take_digits = [text_end, &value](const uint8_t* at) {
    while (text_end - at >= SWAR_DIGITS) {
      uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      const uint64_t values = word ^ ZERO_BYTES;  // digits become 0 to 9, other bytes 10 up
      // The high bit of each byte that is not a digit; carries reach only bytes after one.
      const uint64_t others = ((values + TEN_TO_HIGH_BIT) | values) & HIGH_BITS;
      if (others == 0) {
        value = value * EIGHT_DIGIT_SCALE + eight_digits_value(values);
        at += SWAR_DIGITS;
        continue;
      }
      const int32_t taken = std::countr_zero(others) / BYTE_BITS;
      if (taken != 0) {
        // The digits move to the top bytes; the bytes below them read as leading zeros.
        const uint64_t leading = values << (BYTE_BITS * (SWAR_DIGITS - taken));
        value = value * POWERS_OF_TEN[static_cast<size_t>(taken)] + eight_digits_value(leading);
      }
      return at + taken;
    }
    for (; at < text_end && is_digit(*at); ++at) {
      value = value * DECIMAL_BASE + digit_value(*at);
    }
    return at;
  };

  const uint8_t* at = text;
  while (at < text_end && is_leading_space(*at)) {
    ++at;
  }
  uint8_t byte = byte_at(at);
  if (is_sign(byte)) {
    fields.negative = byte == '-';
    byte = byte_at(++at);
    if (!is_digit(byte) && byte != '.') {
      return fields;  // a sign alone: the number is empty, its end 0
    }
  } else if (!is_digit(byte) && byte != '.') {
    fields.end = offset(at);
    return fields;
  }

  bool fraction = false;
  if (byte == '.') {
    if (!is_digit(byte_at(++at))) {
      return fields;  // a point without a digit: the number is empty, its end 0
    }
    fraction = true;
  } else {
    fields.digits_found = true;
    fields.integer_digits = skip_zeros(at);
    at = take_digits(fields.integer_digits);
    const auto run = static_cast<int32_t>(at - fields.integer_digits);
    fields.integer_count = run < STORED_DIGITS ? run : STORED_DIGITS;
    fields.adjustment = run - fields.integer_count;  // digits beyond the stored ones
    if (byte_at(at) == '.') {
      ++at;
      fraction = true;
    }
  }
  if (fraction) {
    fields.digits_found = true;
    if (fields.integer_count == 0) {
      const uint8_t* const zeros = at;
      at = skip_zeros(at);
      fields.adjustment -= static_cast<int32_t>(at - zeros);
    }
    fields.fraction_digits = at;
    at = take_digits(at);  // digits beyond the stored ones are ignored
    const auto run = static_cast<int32_t>(at - fields.fraction_digits);
    const int32_t room = STORED_DIGITS - fields.integer_count;
    fields.fraction_count = run < room ? run : room;
    fields.adjustment -= fields.fraction_count;
  }
  fields.value = value;

  byte = byte_at(at);
  const uint8_t* const fallback = at;
  if (is_exponent_letter(byte)) {
    byte = byte_at(++at);
  } else if (!is_sign(byte)) {
    fields.end = offset(at);
    return fields;
  }
  if (is_sign(byte)) {
    fields.exponent_negative = byte == '-';
    byte = byte_at(++at);
  }
  if (!is_digit(byte)) {
    fields.end = offset(fallback);  // an incomplete exponent is not part of the number
    return fields;
  }
  int32_t exponent = 0;
  for (at = skip_zeros(at); at < text_end && is_digit(*at); ++at) {
    if (exponent <= MAX_DECIMAL_EXPONENT) {
      exponent = exponent * DECIMAL_BASE + digit_value(*at);
      if (exponent > MAX_DECIMAL_EXPONENT) {
        exponent = detail::CAPPED_EXPONENT;  // the remaining digits are skipped
      }
    }
  }
  fields.exponent = exponent;
  fields.end = offset(at);
  return fields;
}

// Rounds on a 25th stored digit and drops trailing zeros; see detail::cut_digits.
static void cut(uint8_t* digits, int32_t& count, int32_t& adjustment) {
  if (count == STORED_DIGITS) {
    if (digits[STORED_DIGITS - 1] >= ROUNDING_DIGIT) {
      ++digits[STORED_DIGITS - 2];
    }
    --count;
    ++adjustment;
  }
  while (count > 0 && digits[count - 1] == 0) {
    --count;
    ++adjustment;
  }
}

// Multiplies by the table power of each nonzero octal digit of `magnitude`, lowest first.
[[gnu::always_inline]] static inline ExtendedReal multiply_powers(ExtendedReal x,
                                                                  const PowerTable& table,
                                                                  uint32_t magnitude) {
  for (const ExtendedReal* place = table.data(); magnitude != 0;
       place += POWERS_PER_OCTAL_DIGIT, magnitude >>= OCTAL_DIGIT_BITS) {
    const uint32_t digit = magnitude & OCTAL_DIGIT_MASK;
    if (digit != 0) {
      x = multiply_extended(x, place[digit - 1]);
    }
  }
  return x;
}

[[gnu::always_inline]] static inline ExtendedReal scale(ExtendedReal x, int32_t exponent) {
  assert(exponent >= -MAX_DECIMAL_EXPONENT && exponent <= MAX_DECIMAL_EXPONENT);
  if (exponent == 0) {
    return x;
  }
  x.low = 0;  // only the top 64 bits of the digits' value take part
  return exponent > 0 ? multiply_powers(x, POSITIVE_POWERS, static_cast<uint32_t>(exponent))
                      : multiply_powers(x, NEGATIVE_POWERS, static_cast<uint32_t>(-exponent));
}

// The binary32 bits of a magnitude N * 10^E with N below 2^64, when a shortcut knows them
// without the extended arithmetic (see the shortcut tables above); `digits` bounds N by 10^digits.
[[gnu::always_inline]] static inline bool known_single(uint64_t integer, int32_t digits,
                                                       int32_t exponent, uint32_t& bits) {
  if (exponent < 0 && exponent >= -MAX_QUOTIENT_EXPONENT && integer < QUOTIENT_DIVIDEND_LIMIT) {
    const float quotient = static_cast<float>(static_cast<int32_t>(integer)) /
                           QUOTIENT_DIVISORS[static_cast<size_t>(-exponent)];
    bits = std::bit_cast<uint32_t>(quotient);
    return true;
  }
  if (exponent >= 0 && exponent <= MAX_EXACT_EXPONENT &&
      integer <= EXACT_DIGIT_LIMITS[static_cast<size_t>(exponent)]) {
    // The exact integer, rounded once to binary32.
    const uint64_t product = integer * POWERS_OF_TEN[static_cast<size_t>(exponent)];
    bits = std::bit_cast<uint32_t>(static_cast<float>(static_cast<int64_t>(product)));
    return true;
  }
  const int32_t decade = digits + exponent;  // the magnitude is at most 10^decade
  if (decade <= ZERO_DECADE) {
    bits = 0;
    return true;
  }
  if (decade > ESTIMATE_DECADE || exponent < DOUBLE_POWERS_FIRST || exponent > DOUBLE_POWERS_LAST) {
    return false;
  }
  const double estimate = static_cast<double>(integer) *
                          DOUBLE_POWERS[static_cast<size_t>(exponent - DOUBLE_POWERS_FIRST)];
  const uint64_t estimate_bits = std::bit_cast<uint64_t>(estimate);
  if (estimate_bits > ESTIMATE_CEILING) {
    return false;
  }
  const auto field = static_cast<int32_t>(estimate_bits >> detail::DOUBLE_FRACTION_BITS);
  const uint64_t significand = (estimate_bits & detail::DOUBLE_FRACTION_MASK) |
                               (uint64_t{1} << detail::DOUBLE_FRACTION_BITS);
  // The significand bits below the last place of the binary32 result, which is 2^-149 for
  // subnormal results.
  const int32_t below = field >= SMALLEST_NORMAL_FLOAT_FIELD
                            ? DROPPED_FRACTION_BITS
                            : DROPPED_FRACTION_BITS + SMALLEST_NORMAL_FLOAT_FIELD - field;
  if (below > detail::DOUBLE_FRACTION_BITS + 1) {
    bits = 0;  // below 2^-151, clear of the smallest tie 2^-150
    return true;
  }
  const uint64_t dropped = significand & ((uint64_t{1} << below) - 1);
  const uint64_t half = uint64_t{1} << (below - 1);
  if ((dropped > half ? dropped - half : half - dropped) <= ESTIMATE_MARGIN) {
    return false;  // too near a binary32 tie to tell
  }
  bits = std::bit_cast<uint32_t>(static_cast<float>(estimate));
  return true;
}

// The conversion of convert_real_text: true with the value, or false with the refusing error.
[[gnu::always_inline]] static inline bool convert(const uint8_t* text, int32_t length, float& value,
                                                  runtime::ErrorCode& error) {
  const ScanFields number = scan(text, length);
  uint64_t magnitude = 0;  // binary64 bits
  bool overflow = false;
  bool direct = false;  // the binary32 magnitude is `value` already
  if (number.digits_found) {
    int32_t count = number.integer_count + number.fraction_count;
    int32_t adjustment = number.adjustment;
    // Up to 19 digits there is no 25th digit to round on, the cut only drops trailing zeros,
    // and the integer of the digits is at hand.
    const bool in_64_bits = count <= MAX_DIGITS_IN_64_BITS;
    uint64_t integer = number.value;
    std::array<uint8_t, STORED_DIGITS> digits;  // filled and read only for more digits
    if (in_64_bits) {
      // The first stored digit is not 0, so the integer is not 0 while digits remain. A
      // multiple of 10 times the inverse of 5 is twice its tenth; rotated by one bit, any
      // other integer gives more than the largest tenth.
      while (count > 0) {
        const uint64_t tenth = std::rotr(integer * INVERSE_OF_FIVE, 1);
        if (tenth > UINT64_MAX / DECIMAL_BASE) {
          break;
        }
        integer = tenth;
        --count;
        ++adjustment;
      }
    } else {
      copy_stored_digits(number, digits.data());
      cut(digits.data(), count, adjustment);
    }
    // Digits that are all zeros give zero whatever the exponent.
    if (count > 0) {
      const int64_t exponent =
          int64_t{number.exponent_negative ? -number.exponent : number.exponent} + adjustment;
      if (exponent > MAX_DECIMAL_EXPONENT) {
        overflow = true;
      } else if (exponent >= -MAX_DECIMAL_EXPONENT) {
        const auto decimal_exponent = static_cast<int32_t>(exponent);
        Uint128 whole = integer;
        if (!in_64_bits) {
          whole = digits_integer(digits.data(), count);
        }
        uint32_t bits = 0;
        if (whole >> HALF_BITS == 0 &&
            known_single(static_cast<uint64_t>(whole), count, decimal_exponent, bits)) {
          value = std::bit_cast<float>(bits);
          direct = true;
        } else {
          const DoubleResult rounded =
              round_to_double(scale(wide_integer_to_extended(whole), decimal_exponent));
          if (rounded.status == DoubleStatus::OVERFLOW) {
            overflow = true;
          } else {
            magnitude = std::bit_cast<uint64_t>(rounded.value);
          }
        }
      }
      // Below -MAX_DECIMAL_EXPONENT the value underflows to zero.
    }
  }

  if (overflow) {
    error = runtime::ErrorCode::REAL_INDEFINITE;
    return false;
  }
  if (!number.digits_found || number.end != length) {
    error = runtime::ErrorCode::INVALID_REAL;
    return false;
  }
  if (magnitude > SINGLE_RANGE_BOUND) {
    error = runtime::ErrorCode::REAL_MATH_OVERFLOW;
    return false;
  }
  const uint32_t bits = direct ? std::bit_cast<uint32_t>(value) : round_to_float_bits(magnitude);
  value = std::bit_cast<float>((number.negative ? FLOAT_SIGN_BIT : 0) | bits);
  return true;
}

namespace detail {

ScanResult scan_number(const uint8_t* text, int32_t length) {
  const ScanFields fields = scan(text, length);
  ScanResult result;
  copy_stored_digits(fields, result.digits.data());
  result.digit_count = fields.integer_count + fields.fraction_count;
  result.adjustment = fields.adjustment;
  result.exponent = fields.exponent;
  result.negative = fields.negative;
  result.exponent_negative = fields.exponent_negative;
  result.digits_found = fields.digits_found;
  result.end = fields.end;
  return result;
}

void cut_digits(ScanResult& number) {
  cut(number.digits.data(), number.digit_count, number.adjustment);
}

ExtendedReal digits_to_extended(const uint8_t* digits, int32_t count) {
  return wide_integer_to_extended(digits_integer(digits, count));
}

ExtendedReal scale_by_power_of_ten(ExtendedReal x, int32_t exponent) {
  return scale(x, exponent);
}

}  // namespace detail

RealConversion convert_real_text(const uint8_t* text, int32_t length) {
  float value = 0.0f;
  runtime::ErrorCode error = runtime::ErrorCode::INVALID_REAL;
  const bool ok = convert(text, length, value, error);
  // The flag and the code are stored as one 8-byte word: separate stores of a byte and a
  // word that are read back together stall the return.
  static_assert(std::endian::native == std::endian::little);
  static_assert(offsetof(RealConversion, error) == sizeof(uint32_t) &&
                offsetof(RealConversion, value) == sizeof(uint64_t));
  const uint64_t head = uint64_t{ok} | uint64_t{static_cast<uint32_t>(error)}
                                           << (BYTE_BITS * offsetof(RealConversion, error));
  RealConversion conversion;
  std::memcpy(static_cast<void*>(&conversion), &head, sizeof head);
  conversion.value = value;
  return conversion;
}

void convert_real(const uint8_t* text, int32_t length, float* real) {
  float value = 0.0f;
  runtime::ErrorCode error = runtime::ErrorCode::INVALID_REAL;
  if (!convert(text, length, value, error)) {
    runtime::raise_run_time_error(error, runtime::StatementKind::READ);
  }
  *real = value;
}

}  // namespace listio
