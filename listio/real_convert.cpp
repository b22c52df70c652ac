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

// Stands for every byte at or past the end of the text; it is none of the bytes a number holds.
constexpr uint8_t END_OF_TEXT = 0;
constexpr int32_t DECIMAL_BASE = 10;
constexpr int32_t ROUNDING_DIGIT = 5;
// The exponent field of an integer whose bit 79 is its leading bit.
constexpr int32_t INTEGER_EXPONENT = EXTENDED_EXPONENT_BIAS + EXTENDED_SIGNIFICAND_BITS - 1;
constexpr int32_t OCTAL_DIGIT_BITS = 3;
constexpr uint32_t OCTAL_DIGIT_MASK = 7;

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

// Decimal exponents from 0 to MAX_EXACT_EXPONENT use only the factors 10^1 to 10^8, whose
// significand words 0 to 2 are zero. A digit value below 2^53 has zero low words as well, so
// every word pair of each product is formed: when N * 10^E is below 2^53 too, nothing is
// truncated or rounded and the conversion's binary64 result is N * 10^E exactly.
constexpr int32_t MAX_EXACT_EXPONENT = 15;
constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
constexpr std::array<uint64_t, MAX_EXACT_EXPONENT + 1> EXACT_POWERS = [] {
  std::array<uint64_t, MAX_EXACT_EXPONENT + 1> powers{};
  uint64_t power = 1;
  for (uint64_t& entry : powers) {
    entry = power;
    power *= DECIMAL_BASE;
  }
  return powers;
}();
// Digit values N below 2^24 with decimal exponents -1 to -7 are converted with one product by
// an entry of the negative table, none of whose truncations or roundings moves the binary64
// result by a relative 2^-51.9. N / 10^k is never a binary32 tie (a dyadic N / 10^k has fewer
// than 24 significant bits), and it lies at least a relative 1 / (10^k * 2^25) >= 2^-48.3 from
// every binary32 tie, so the binary32 result is N / 10^k rounded to nearest: the quotient of
// the exactly representable single-precision operands, which IEEE division rounds once.
constexpr int32_t MAX_QUOTIENT_EXPONENT = 7;
constexpr uint64_t QUOTIENT_DIVIDEND_LIMIT = uint64_t{1} << 24;
constexpr std::array<float, MAX_QUOTIENT_EXPONENT + 1> QUOTIENT_DIVISORS = {
    1.0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
// The largest digit value N for which N * 10^E stays below 2^53.
constexpr std::array<uint64_t, MAX_EXACT_EXPONENT + 1> EXACT_DIGIT_LIMITS = [] {
  std::array<uint64_t, MAX_EXACT_EXPONENT + 1> limits{};
  for (size_t i = 0; i < limits.size(); ++i) {
    limits[i] = (EXACT_LIMIT - 1) / EXACT_POWERS[i];
  }
  return limits;
}();


static constexpr bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
static constexpr bool is_sign(uint8_t byte) { return byte == '+' || byte == '-'; }
static constexpr bool is_exponent_letter(uint8_t byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}
static constexpr bool is_leading_space(uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}
static constexpr uint8_t digit_value(uint8_t byte) { return static_cast<uint8_t>(byte - '0'); }

// Binary32 bits of a binary64 magnitude no larger than SINGLE_RANGE_BOUND, rounded to nearest
// with ties to even; tiny magnitudes give subnormals or zero.
static uint32_t round_to_float_bits(uint64_t magnitude) {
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

// The extended value of an integer, exactly, normalized; zero for 0.
static ExtendedReal integer_to_extended(uint64_t value) {
  if (value == 0) {
    return {};
  }
  const int32_t zeros = std::countl_zero(value);
  const int32_t field = INTEGER_EXPONENT - detail::WORD_BITS - zeros;
  return {value << zeros, 0, static_cast<uint16_t>(field)};
}

// Binary64 bits of an integer below 2^53, which binary64 holds exactly.
static uint64_t exact_double_bits(uint64_t value) {
  if (value == 0) {
    return 0;
  }
  const auto top = static_cast<int32_t>(std::bit_width(value)) - 1;
  // The leading bit, shifted to bit 52, adds one to the exponent field below it.
  const auto field = static_cast<uint64_t>(top + detail::DOUBLE_EXPONENT_BIAS - 1);
  return (field << detail::DOUBLE_FRACTION_BITS) +
         (value << (detail::DOUBLE_FRACTION_BITS - top));
}

static const uint8_t* skip_leading_spaces(const uint8_t* at, const uint8_t* end) {
  while (at < end && is_leading_space(*at)) {
    ++at;
  }
  return at;
}

static const uint8_t* skip_zeros(const uint8_t* at, const uint8_t* end) {
  while (at < end && *at == '0') {
    ++at;
  }
  return at;
}

static const uint8_t* skip_digits(const uint8_t* at, const uint8_t* end) {
  while (at < end && is_digit(*at)) {
    ++at;
  }
  return at;
}

// Digits taken from a run, and what they add to the integer of the stored digits.
struct DigitRun {
  const uint8_t* end;       // after the last digit taken
  uint8_t* stored;          // after the last digit stored
  uint64_t value;           // of all stored digits, modulo 2^64
  uint64_t trimmed_value;   // of the stored digits up to the last nonzero one, modulo 2^64
  uint8_t* trimmed_stored;  // after the last nonzero digit stored
};

// Takes the digits at `at`, at most `room` of them, storing them after `run.stored`.
[[gnu::always_inline]] static inline DigitRun store_digits(const uint8_t* at, const uint8_t* end,
                                                           int32_t room, DigitRun run) {
  const uint8_t* const limit = end - at > room ? at + room : end;
  for (; at < limit && is_digit(*at); ++at) {
    const uint8_t digit = digit_value(*at);
    *run.stored++ = digit;
    run.value = run.value * DECIMAL_BASE + digit;
    const bool significant = digit != 0;
    run.trimmed_value = significant ? run.value : run.trimmed_value;
    run.trimmed_stored = significant ? run.stored : run.trimmed_stored;
  }
  run.end = at;
  return run;
}

// The states of the number syntax map onto the phases below: Start and Sign; Point; the
// zeros of LeadingZeros; Integer; Fraction; ExponentLetter or SignExponent with ExponentSign;
// ExponentZeros and ExponentDigits. Where a state stops at the start the end is 0, where it
// stops at the fallback the end is the exponent letter or sign that began the exponent.
[[gnu::always_inline]] static inline void scan(const uint8_t* text, int32_t length,
                                               detail::ScanResult& result) {
  using detail::STORED_DIGITS;
  // The counters live in locals: the text's bytes may alias the result.
  uint8_t* const digits = result.digits.data();
  DigitRun run = {text, digits, 0, 0, digits};
  int32_t adjustment = 0;
  bool exponent_negative = false;
  bool digits_found = false;
  int32_t exponent = 0;
  const auto finish = [&](const uint8_t* end) {
    result.digit_count = static_cast<int32_t>(run.stored - digits);
    result.adjustment = adjustment;
    result.exponent = exponent;
    result.exponent_negative = exponent_negative;
    result.digits_found = digits_found;
    result.end = end == nullptr ? 0 : static_cast<int32_t>(end - text);
    result.trimmed_value = run.trimmed_value;
    result.trimmed_count = static_cast<int32_t>(run.trimmed_stored - digits);
  };
  const uint8_t* const text_end = text + length;
  const auto byte_at = [text_end](const uint8_t* at) { return at < text_end ? *at : END_OF_TEXT; };

  const uint8_t* at = skip_leading_spaces(text, text_end);
  uint8_t byte = byte_at(at);
  if (is_sign(byte)) {
    result.negative = byte == '-';
    byte = byte_at(++at);
    if (!is_digit(byte) && byte != '.') {
      finish(nullptr);  // a sign alone: the number is empty
      return;
    }
  } else if (!is_digit(byte) && byte != '.') {
    finish(at);
    return;
  }

  bool fraction = false;
  if (byte == '.') {
    if (!is_digit(byte_at(++at))) {
      finish(nullptr);  // a point without a digit: the number is empty
      return;
    }
    fraction = true;
  } else {
    digits_found = true;
    run = store_digits(skip_zeros(at, text_end), text_end, STORED_DIGITS, run);
    at = skip_digits(run.end, text_end);
    adjustment = static_cast<int32_t>(at - run.end);  // digits beyond the stored ones
    if (byte_at(at) == '.') {
      ++at;
      fraction = true;
    }
  }
  if (fraction) {
    digits_found = true;
    if (run.stored == digits) {
      const uint8_t* const zeros = at;
      at = skip_zeros(at, text_end);
      adjustment -= static_cast<int32_t>(at - zeros);
    }
    const auto room = static_cast<int32_t>(digits + STORED_DIGITS - run.stored);
    run = store_digits(at, text_end, room, run);
    adjustment -= static_cast<int32_t>(run.end - at);
    at = skip_digits(run.end, text_end);  // digits beyond the stored ones are ignored
  }

  byte = byte_at(at);
  const uint8_t* const fallback = at;
  if (is_exponent_letter(byte)) {
    byte = byte_at(++at);
  } else if (!is_sign(byte)) {
    finish(at);
    return;
  }
  if (is_sign(byte)) {
    exponent_negative = byte == '-';
    byte = byte_at(++at);
  }
  if (!is_digit(byte)) {
    finish(fallback);  // an incomplete exponent is not part of the number
    return;
  }
  for (at = skip_zeros(at, text_end); at < text_end && is_digit(*at); ++at) {
    if (exponent <= detail::MAX_DECIMAL_EXPONENT) {
      exponent = exponent * DECIMAL_BASE + digit_value(*at);
      if (exponent > detail::MAX_DECIMAL_EXPONENT) {
        exponent = detail::CAPPED_EXPONENT;  // the remaining digits are skipped
      }
    }
  }
  finish(at);
}

[[gnu::always_inline]] static inline ExtendedReal scale(ExtendedReal x, int32_t exponent) {
  assert(exponent >= -detail::MAX_DECIMAL_EXPONENT && exponent <= detail::MAX_DECIMAL_EXPONENT);
  if (exponent == 0) {
    return x;
  }
  x.low = 0;  // only the top 64 bits of the digits' value take part
  const PowerTable& table = exponent > 0 ? POSITIVE_POWERS : NEGATIVE_POWERS;
  auto magnitude = static_cast<uint32_t>(exponent > 0 ? exponent : -exponent);
  for (int32_t place = 0; magnitude != 0; ++place, magnitude >>= OCTAL_DIGIT_BITS) {
    const auto digit = static_cast<int32_t>(magnitude & OCTAL_DIGIT_MASK);
    if (digit != 0) {
      const auto index = static_cast<size_t>(place * POWERS_PER_OCTAL_DIGIT + digit - 1);
      x = multiply_extended(x, table[index]);
    }
  }
  return x;
}

// The conversion of convert_real_text: true with the value, or false with the refusing error.
[[gnu::always_inline]] static inline bool convert(const uint8_t* text, int32_t length,
                                                  float& value, runtime::ErrorCode& error) {
  detail::ScanResult number;
  scan(text, length, number);
  uint64_t magnitude = 0;  // binary64 bits
  bool overflow = false;
  bool quotient = false;  // the binary32 result is `value` already
  if (number.digits_found) {
    ExtendedReal digits;
    const bool in_64_bits = number.digit_count <= detail::MAX_DIGITS_IN_64_BITS;
    if (in_64_bits) {
      // No 25th digit to round on: the cut only drops trailing zeros.
      number.adjustment += number.digit_count - number.trimmed_count;
      number.digit_count = number.trimmed_count;
      digits = integer_to_extended(number.trimmed_value);
    } else {
      detail::cut_digits(number);
      digits = detail::digits_to_extended(number.digits.data(), number.digit_count);
    }
    // Digits that are all zeros give zero whatever the exponent.
    if (number.digit_count > 0) {
      const int64_t exponent =
          int64_t{number.exponent_negative ? -number.exponent : number.exponent} +
          number.adjustment;
      const uint64_t integer = number.trimmed_value;
      if (in_64_bits && exponent < 0 && exponent >= -MAX_QUOTIENT_EXPONENT &&
          integer < QUOTIENT_DIVIDEND_LIMIT) {
        value = static_cast<float>(static_cast<int32_t>(integer)) /
                QUOTIENT_DIVISORS[static_cast<size_t>(-exponent)];
        quotient = true;
      } else if (in_64_bits && exponent >= 0 && exponent <= MAX_EXACT_EXPONENT &&
                 integer <= EXACT_DIGIT_LIMITS[static_cast<size_t>(exponent)]) {
        magnitude = exact_double_bits(integer * EXACT_POWERS[static_cast<size_t>(exponent)]);
      } else if (exponent > detail::MAX_DECIMAL_EXPONENT) {
        overflow = true;
      } else if (exponent >= -detail::MAX_DECIMAL_EXPONENT) {
        const DoubleResult rounded = round_to_double(scale(digits, static_cast<int32_t>(exponent)));
        if (rounded.status == DoubleStatus::OVERFLOW) {
          overflow = true;
        } else {
          magnitude = std::bit_cast<uint64_t>(rounded.value);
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
  const uint32_t sign = number.negative ? FLOAT_SIGN_BIT : 0;
  const uint32_t bits = quotient ? std::bit_cast<uint32_t>(value) : round_to_float_bits(magnitude);
  value = std::bit_cast<float>(sign | bits);
  return true;
}

namespace detail {

ScanResult scan_number(const uint8_t* text, int32_t length) {
  ScanResult result;
  scan(text, length, result);
  return result;
}

void cut_digits(ScanResult& number) {
  if (number.digit_count == STORED_DIGITS) {
    if (number.digits[STORED_DIGITS - 1] >= ROUNDING_DIGIT) {
      ++number.digits[STORED_DIGITS - 2];
    }
    --number.digit_count;
    ++number.adjustment;
  }
  while (number.digit_count > 0 &&
         number.digits[static_cast<size_t>(number.digit_count - 1)] == 0) {
    --number.digit_count;
    ++number.adjustment;
  }
}

ExtendedReal digits_to_extended(const uint8_t* digits, int32_t count) {
  assert(count >= 0 && count < STORED_DIGITS);
  const int32_t head_count = count < MAX_DIGITS_IN_64_BITS ? count : MAX_DIGITS_IN_64_BITS;
  uint64_t head = 0;
  for (int32_t i = 0; i < head_count; ++i) {
    head = head * DECIMAL_BASE + digits[i];
  }
  if (count == head_count) {
    return integer_to_extended(head);
  }
  // At most 24 digits (the last may be 10) stay at or below 10^24 < 2^80.
  Uint128 value = head;
  for (int32_t i = head_count; i < count; ++i) {
    value = value * DECIMAL_BASE + digits[i];
  }
  const int32_t shift = leading_zeros(value) - (ACCUMULATOR_BITS - EXTENDED_SIGNIFICAND_BITS);
  return make_extended(value << shift, INTEGER_EXPONENT - shift);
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
  const uint64_t head = uint64_t{ok} | uint64_t{static_cast<uint32_t>(error)} << 32;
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
