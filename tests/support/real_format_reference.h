/*
 * Computes the expected text of a single-precision value without floating-point arithmetic. The
 * bits are split into significand and binary exponent, expanded to all their decimal digits with a
 * big integer, rounded to 17 digits, rounded again to seven and laid out in fixed or exponent
 * form. reference_format runs that whole path; the double-precision decoder joins it at
 * exact_decimal and can be followed by reference_decimal_digits to check a conversion alone.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "listio/float_traits.h"

// An exact reference for the list-directed form of single-precision values, slow and simple,
// independent of the formatter: shared by the formatter's tests and the fuzz target that
// compares the two on arbitrary bit patterns. Finite values only.
namespace test_support {

// Length of the first rounding. The second one starts from its result, not from the exact digits,
// so a carry here can affect the digits shown.
inline constexpr int32_t FULL_DIGITS = 17;
// The list-directed form: seven significant digits at most, six after the point, the fixed form
// for decimal exponents 1 to 7.
inline constexpr int32_t SHOWN_DIGITS = 7;
inline constexpr int32_t FRACTION_DIGITS = 6;
inline constexpr int32_t LARGEST_FIXED_EXPONENT = 7;

using listio::DOUBLE_EXPONENT_BIAS;
using listio::DOUBLE_EXPONENT_FIELD_MASK;
using listio::DOUBLE_FRACTION_BITS;
using listio::DOUBLE_FRACTION_MASK;
using listio::DOUBLE_SIGN_SHIFT;
using listio::FLOAT_EXPONENT_BIAS;
using listio::FLOAT_EXPONENT_FIELD_MASK;
using listio::FLOAT_FRACTION_BITS;
using listio::FLOAT_FRACTION_MASK;
using listio::FLOAT_SIGN_SHIFT;

// Reference: the exact decimal expansion of a binary value as a digit string, built with a
// base-10^9 big integer, and both roundings done on strings.

inline constexpr uint32_t REFERENCE_BASE = 1'000'000'000;
inline constexpr int32_t REFERENCE_BASE_DIGITS = 9;
// 5^12 and 2^29 are the largest powers of 5 and 2 below the base 10^9, so one multiply call covers
// many factors.
inline constexpr uint32_t REFERENCE_POW5_STEP = 244'140'625;  // 5^12
inline constexpr int32_t REFERENCE_POW5_STEP_EXPONENT = 12;
inline constexpr uint32_t REFERENCE_POW2_STEP = uint32_t{1} << 29;
inline constexpr int32_t REFERENCE_POW2_STEP_EXPONENT = 29;

// Little-endian base-10^9 natural number.
using DecimalNatural = std::vector<uint32_t>;

// Zero becomes an empty vector, which decimal_string turns into an empty string. 2^53 =
// 9007199254740992 gives the limbs 254740992 and 9007199, lowest first.
inline DecimalNatural decimal_natural(uint64_t value) {
  DecimalNatural number;
  while (value != 0) {
    number.push_back(static_cast<uint32_t>(value % REFERENCE_BASE));
    value /= REFERENCE_BASE;
  }
  return number;
}

inline void multiply(DecimalNatural& number, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : number) {
    // A limb below 10^9 times a 32-bit factor, plus the carry, stays under 2^64, so the product
    // cannot overflow.
    const uint64_t product = uint64_t{limb} * factor + carry;
    limb = static_cast<uint32_t>(product % REFERENCE_BASE);
    carry = product / REFERENCE_BASE;
  }
  while (carry != 0) {
    number.push_back(static_cast<uint32_t>(carry % REFERENCE_BASE));
    carry /= REFERENCE_BASE;
  }
}

// `base` must be 2 or 5, as anything but 5 uses the power-of-two step. 5^149 takes twelve steps of
// 5^12 and then five single factors.
inline void multiply_power(DecimalNatural& number, uint32_t base, int32_t power) {
  const bool five = base == 5;
  const uint32_t step = five ? REFERENCE_POW5_STEP : REFERENCE_POW2_STEP;
  const int32_t step_exponent = five ? REFERENCE_POW5_STEP_EXPONENT : REFERENCE_POW2_STEP_EXPONENT;
  for (; power >= step_exponent; power -= step_exponent) {
    multiply(number, step);
  }
  for (; power > 0; --power) {
    multiply(number, base);
  }
}

inline std::string decimal_string(const DecimalNatural& number) {
  if (number.empty()) {
    return "";
  }
  std::string text = std::to_string(number.back());
  for (size_t i = number.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(number[i]);
    // Lower limbs need their leading zeros: limbs 5 and 1 mean 1000000005, and without the padding
    // would read 15.
    text += std::string(static_cast<size_t>(REFERENCE_BASE_DIGITS) - limb.size(), '0') + limb;
  }
  return text;
}

// value = 0.digits times 10^exponent; `digits` has no leading or trailing zeros and is empty
// for zero.
struct ExactDecimal {
  bool negative = false;
  std::string digits;
  int32_t exponent = 0;
};

inline ExactDecimal exact_decimal(bool negative, uint64_t significand, int32_t binary_exponent) {
  ExactDecimal exact;
  exact.negative = negative;
  if (significand == 0) {
    return exact;
  }
  DecimalNatural number = decimal_natural(significand);
  if (binary_exponent >= 0) {
    multiply_power(number, 2, binary_exponent);
  } else {
    // significand * 2^e = significand * 5^-e / 10^-e
    multiply_power(number, 5, -binary_exponent);
  }
  exact.digits = decimal_string(number);
  // Counted before trailing zeros go, since they still hold place value. 0.375 is 3 * 2^-3: 3 *
  // 125 gives "375", and 3 - 3 = 0 means 0.375 times 10^0. Ten gives "10" and exponent 2, then
  // "1".
  exact.exponent = static_cast<int32_t>(exact.digits.size()) + std::min(binary_exponent, 0);
  while (exact.digits.back() == '0') {
    exact.digits.pop_back();
  }
  return exact;
}

// A zero exponent field marks a subnormal: no hidden bit is added and the field counts as 1, so
// the bits 1 give 1 * 2^-149. The bits of 1.0 give 2^23 * 2^-23. Infinities and NaNs are not told
// apart here, so callers must keep them out.
inline ExactDecimal exact_decimal_of_float(uint32_t bits) {
  const uint32_t field = (bits >> FLOAT_FRACTION_BITS) & FLOAT_EXPONENT_FIELD_MASK;
  uint64_t significand = bits & FLOAT_FRACTION_MASK;
  if (field != 0) {
    significand += uint64_t{1} << FLOAT_FRACTION_BITS;
  }
  const int32_t exponent =
      (field == 0 ? 1 : static_cast<int32_t>(field)) - FLOAT_EXPONENT_BIAS - FLOAT_FRACTION_BITS;
  return exact_decimal((bits >> FLOAT_SIGN_SHIFT) != 0, significand, exponent);
}

// Same decoding with the double's field widths. The smallest subnormal, 2^-1074, expands to 751
// digits, which the vector simply grows to hold.
inline ExactDecimal exact_decimal_of_double(uint64_t bits) {
  const uint64_t field = (bits >> DOUBLE_FRACTION_BITS) & DOUBLE_EXPONENT_FIELD_MASK;
  uint64_t significand = bits & DOUBLE_FRACTION_MASK;
  if (field != 0) {
    significand += uint64_t{1} << DOUBLE_FRACTION_BITS;
  }
  const int32_t exponent =
      (field == 0 ? 1 : static_cast<int32_t>(field)) - DOUBLE_EXPONENT_BIAS - DOUBLE_FRACTION_BITS;
  return exact_decimal((bits >> DOUBLE_SIGN_SHIFT) != 0, significand, exponent);
}

struct DigitString {
  std::string digits;
  int32_t exponent = 0;
};

// Keeps `count` digits of 0.digits * 10^exponent; the digit after them (0 beyond the end)
// rounds up when it is 5 or more. Trailing zeros are removed.
inline DigitString round_string(const std::string& digits, int32_t exponent, int32_t count) {
  std::string kept = digits.substr(0, static_cast<size_t>(count));
  kept.resize(static_cast<size_t>(count), '0');
  const char next =
      static_cast<size_t>(count) < digits.size() ? digits[static_cast<size_t>(count)] : '0';
  if (next >= '5') {
    int32_t i = count - 1;
    // Nines turn to zeros until a digit can take the carry. When all are nines, as in "99999996"
    // cut to seven, the result is "1" with the exponent one higher.
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
      kept[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      kept = "1";
      ++exponent;
    } else {
      ++kept[static_cast<size_t>(i)];
    }
  }
  // One character is kept in any case, so the result is never empty.
  while (kept.size() > 1 && kept.back() == '0') {
    kept.pop_back();
  }
  return {kept, exponent};
}

struct ReferenceDigits {
  char sign = ' ';
  std::string digits;
  int32_t exponent = 0;
};

inline ReferenceDigits reference_decimal_digits(const ExactDecimal& exact, int32_t count) {
  // Either zero gets a blank sign here, even though `exact.negative` is set for negative zero.
  if (exact.digits.empty()) {
    return {' ', "0", 0};
  }
  const DigitString rounded = round_string(exact.digits, exact.exponent, count);
  return {exact.negative ? '-' : ' ', rounded.digits, rounded.exponent};
}

inline std::string reference_format(uint32_t bits) {
  const ExactDecimal exact = exact_decimal_of_float(bits);
  const ReferenceDigits converted = reference_decimal_digits(exact, FULL_DIGITS);
  const bool zero = exact.digits.empty();
  const int32_t n = converted.exponent;
  // The form is chosen from the exponent after the first rounding, before the second.
  const bool fixed = !zero && n >= 1 && n <= LARGEST_FIXED_EXPONENT;
  const int32_t shown_count = fixed ? n + FRACTION_DIGITS : SHOWN_DIGITS;
  // Comes out as seven in both forms, because a fixed value has n of at least 1 and so n + 6 of at
  // least 7.
  const int32_t cut = std::min(SHOWN_DIGITS, shown_count);
  const DigitString shown = zero ? DigitString{"0", 0} : round_string(converted.digits, n, cut);
  // Puts back the trailing zeros that round_string removed: 0.5 has the single digit "5" but shows
  // as 5.000000E-01.
  auto digit_at = [&](int32_t i) {
    return static_cast<size_t>(i) < shown.digits.size() ? shown.digits[static_cast<size_t>(i)]
                                                        : '0';
  };
  std::string text = converted.sign == '-' ? "-" : "";
  if (fixed) {
    // Both loops go by `shown.exponent` rather than n, so a carry in the second rounding would
    // move the point with it. 1234567 shows as 1234567.000000, its last six digits all filled in.
    for (int32_t i = 0; i < shown.exponent; ++i) {
      text += digit_at(i);
    }
    text += '.';
    for (int32_t i = shown.exponent; i < shown.exponent + FRACTION_DIGITS; ++i) {
      text += digit_at(i);
    }
    return text;
  }
  text += digit_at(0);
  text += '.';
  for (int32_t i = 1; i <= FRACTION_DIGITS; ++i) {
    text += digit_at(i);
  }
  // Moving from 0.d1d2... to d1.d2... lowers the exponent by one. Zero is exempt, or it would show
  // E-01 instead of E+00.
  const int32_t shown_exponent = zero ? 0 : shown.exponent - 1;
  text += shown_exponent < 0 ? "E-" : "E+";
  const int32_t magnitude = std::abs(shown_exponent);
  // Two digits are enough, as finite single-precision values run from E-45 to E+38.
  text += static_cast<char>('0' + magnitude / 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

}  // namespace test_support
