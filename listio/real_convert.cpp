#include "listio/real_convert.h"

#include <bit>
#include <cassert>
#include <cstdint>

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
  const auto biased = static_cast<int32_t>(magnitude >> detail::DOUBLE_FRACTION_BITS);
  if (biased == 0) {
    return 0;  // binary64 subnormals lie far below half the smallest binary32 subnormal
  }
  const int32_t exponent = biased - detail::DOUBLE_EXPONENT_BIAS;
  const uint64_t significand =
      (magnitude & detail::DOUBLE_FRACTION_MASK) | (uint64_t{1} << detail::DOUBLE_FRACTION_BITS);
  int32_t shift = detail::DOUBLE_FRACTION_BITS - FLOAT_FRACTION_BITS;
  if (exponent < FLOAT_MIN_EXPONENT) {
    shift += FLOAT_MIN_EXPONENT - exponent;
    if (shift > detail::DOUBLE_FRACTION_BITS + 1) {
      return 0;  // below half the smallest binary32 subnormal
    }
  }
  uint64_t kept = significand >> shift;
  const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    ++kept;
  }
  if (exponent < FLOAT_MIN_EXPONENT) {
    return static_cast<uint32_t>(kept);  // a carry to 2^23 is the smallest normal value
  }
  // The leading bit of `kept` is removed; a carry to 2^24 moves into the exponent field.
  const auto field = static_cast<uint32_t>(exponent + FLOAT_EXPONENT_BIAS);
  return (field << FLOAT_FRACTION_BITS) + static_cast<uint32_t>(kept) -
         (uint32_t{1} << FLOAT_FRACTION_BITS);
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

namespace detail {

// The states of the number syntax map onto the phases below: Start and Sign; Point; the
// zeros of LeadingZeros; Integer; Fraction; ExponentLetter or SignExponent with ExponentSign;
// ExponentZeros and ExponentDigits. Where a state stops at the start the end is 0, where it
// stops at the fallback the end is the exponent letter or sign that began the exponent.
ScanResult scan_number(const uint8_t* text, int32_t length) {
  ScanResult result;
  const uint8_t* const text_end = text + length;
  const auto byte_at = [text_end](const uint8_t* at) { return at < text_end ? *at : END_OF_TEXT; };
  const auto offset = [text](const uint8_t* at) { return static_cast<int32_t>(at - text); };
  uint64_t value = 0;  // of all stored digits, modulo 2^64
  const auto store = [&result, &value](uint8_t byte) {
    const uint8_t digit = digit_value(byte);
    result.digits[static_cast<size_t>(result.digit_count)] = digit;
    ++result.digit_count;
    value = value * DECIMAL_BASE + digit;
    const bool significant = digit != 0;
    result.significant_value = significant ? value : result.significant_value;
    result.significant_count = significant ? result.digit_count : result.significant_count;
  };
  const uint8_t* at = text;
  while (at < text_end && is_leading_space(*at)) {
    ++at;
  }

  uint8_t byte = byte_at(at);
  if (is_sign(byte)) {
    result.negative = byte == '-';
    byte = byte_at(++at);
    if (!is_digit(byte) && byte != '.') {
      return result;  // a sign alone: the number is empty
    }
  } else if (!is_digit(byte) && byte != '.') {
    result.end = offset(at);
    return result;
  }

  bool fraction = false;
  if (byte == '.') {
    if (!is_digit(byte_at(++at))) {
      return result;  // a point without a digit: the number is empty
    }
    fraction = true;
  } else {
    result.digits_found = true;
    while (byte_at(at) == '0') {
      ++at;
    }
    for (byte = byte_at(at); is_digit(byte); byte = byte_at(++at)) {
      if (result.digit_count < STORED_DIGITS) {
        store(byte);
      } else {
        ++result.adjustment;
      }
    }
    if (byte == '.') {
      ++at;
      fraction = true;
    }
  }
  if (fraction) {
    result.digits_found = true;
    if (result.digit_count == 0) {
      for (; byte_at(at) == '0'; ++at) {
        --result.adjustment;
      }
    }
    for (byte = byte_at(at); is_digit(byte); byte = byte_at(++at)) {
      if (result.digit_count < STORED_DIGITS) {
        store(byte);
        --result.adjustment;
      }
    }
  }

  byte = byte_at(at);
  const uint8_t* const fallback = at;
  if (is_exponent_letter(byte)) {
    byte = byte_at(++at);
    if (is_sign(byte)) {
      result.exponent_negative = byte == '-';
      byte = byte_at(++at);
    }
  } else if (is_sign(byte)) {
    result.exponent_negative = byte == '-';
    byte = byte_at(++at);
  } else {
    result.end = offset(at);
    return result;
  }
  if (!is_digit(byte)) {
    result.end = offset(fallback);  // an incomplete exponent is not part of the number
    return result;
  }
  while (byte_at(at) == '0') {
    ++at;
  }
  int32_t exponent = 0;
  for (byte = byte_at(at); is_digit(byte); byte = byte_at(++at)) {
    if (exponent <= MAX_DECIMAL_EXPONENT) {
      exponent = exponent * DECIMAL_BASE + digit_value(byte);
      if (exponent > MAX_DECIMAL_EXPONENT) {
        exponent = CAPPED_EXPONENT;  // the remaining digits are skipped
      }
    }
  }
  result.exponent = exponent;
  result.end = offset(at);
  return result;
}

void cut_digits(ScanResult& scan) {
  if (scan.digit_count == STORED_DIGITS) {
    if (scan.digits[STORED_DIGITS - 1] >= ROUNDING_DIGIT) {
      ++scan.digits[STORED_DIGITS - 2];
    }
    --scan.digit_count;
    ++scan.adjustment;
  }
  while (scan.digit_count > 0 && scan.digits[static_cast<size_t>(scan.digit_count - 1)] == 0) {
    --scan.digit_count;
    ++scan.adjustment;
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
  assert(exponent >= -MAX_DECIMAL_EXPONENT && exponent <= MAX_DECIMAL_EXPONENT);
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

}  // namespace detail

RealConversion convert_real_text(const uint8_t* text, int32_t length) {
  detail::ScanResult scan = detail::scan_number(text, length);
  uint64_t magnitude = 0;
  bool overflow = false;
  if (scan.digits_found) {
    ExtendedReal digits;
    if (scan.digit_count <= detail::MAX_DIGITS_IN_64_BITS) {
      // No 25th digit to round on: the cut only drops the trailing zeros.
      scan.adjustment += scan.digit_count - scan.significant_count;
      scan.digit_count = scan.significant_count;
      digits = integer_to_extended(scan.significant_value);
    } else {
      detail::cut_digits(scan);
      digits = detail::digits_to_extended(scan.digits.data(), scan.digit_count);
    }
    // Digits that are all zeros give zero whatever the exponent.
    if (scan.digit_count > 0) {
      const int64_t exponent =
          int64_t{scan.exponent_negative ? -scan.exponent : scan.exponent} + scan.adjustment;
      if (exponent > detail::MAX_DECIMAL_EXPONENT) {
        overflow = true;
      } else if (exponent >= -detail::MAX_DECIMAL_EXPONENT) {
        const DoubleResult rounded =
            round_to_double(detail::scale_by_power_of_ten(digits, static_cast<int32_t>(exponent)));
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
    return {false, runtime::ErrorCode::REAL_INDEFINITE, 0.0f};
  }
  if (!scan.digits_found || scan.end != length) {
    return {false, runtime::ErrorCode::INVALID_REAL, 0.0f};
  }
  if (magnitude > SINGLE_RANGE_BOUND) {
    return {false, runtime::ErrorCode::REAL_MATH_OVERFLOW, 0.0f};
  }
  const uint32_t sign = scan.negative ? FLOAT_SIGN_BIT : 0;
  return {true, runtime::ErrorCode::INVALID_REAL,
          std::bit_cast<float>(sign | round_to_float_bits(magnitude))};
}

void convert_real(const uint8_t* text, int32_t length, float* real) {
  const RealConversion conversion = convert_real_text(text, length);
  if (!conversion.ok) {
    runtime::raise_run_time_error(conversion.error, runtime::StatementKind::READ);
  }
  *real = conversion.value;
}

}  // namespace listio
