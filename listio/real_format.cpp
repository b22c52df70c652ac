#include "listio/real_format.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "listio/leading_digits.h"
#include "listio/power_tables.h"

namespace listio {

using detail::DECIMAL_BASE;

static constexpr int32_t FLOAT_FRACTION_BITS = 23;
static constexpr uint32_t FLOAT_FRACTION_MASK = (uint32_t{1} << FLOAT_FRACTION_BITS) - 1;
static constexpr uint32_t FLOAT_EXPONENT_MASK = 0xFF;
static constexpr uint32_t FLOAT_SIGN_SHIFT = 31;
static constexpr uint32_t FLOAT_QUIET_BIT = uint32_t{1} << (FLOAT_FRACTION_BITS - 1);
// A normal float is (2^23 + fraction) * 2^(field - 150); a subnormal one fraction * 2^-149.
static constexpr int32_t FLOAT_EXPONENT_OFFSET = 150;
static_assert(LEADING_SIGNIFICAND_LIMIT == uint64_t{1} << (FLOAT_FRACTION_BITS + 1));

// Parameters of the list-directed form.
static constexpr int32_t FRACTION_DIGITS = 6;
static constexpr int32_t EXPONENT_DIGITS = 2;
static constexpr int32_t SHOWN_DIGITS = 7;
// The fixed form holds the digits before the point, the point and the fraction digits.
static constexpr int32_t FIXED_FORM_EXPONENT_LIMIT = VALUE_FIELD_WIDTH - FRACTION_DIGITS - 1;
static constexpr int32_t NON_FINITE_LENGTH = 13;
static_assert(SHOWN_DIGITS < DECIMAL_DIGIT_COUNT);

static constexpr std::string_view INFINITE_TEXT = "1#INF";
static constexpr std::string_view INDEFINITE_TEXT = "1#IND";
static constexpr std::string_view QUIET_NAN_TEXT = "1#QNAN";
static constexpr std::string_view SIGNALLING_NAN_TEXT = "1#SNAN";

std::string_view non_finite_text(NonFiniteKind kind) {
  switch (kind) {
    case NonFiniteKind::INFINITE:
      return INFINITE_TEXT;
    case NonFiniteKind::INDEFINITE:
      return INDEFINITE_TEXT;
    case NonFiniteKind::QUIET_NAN:
      return QUIET_NAN_TEXT;
    case NonFiniteKind::SIGNALLING_NAN:
      break;
  }
  return SIGNALLING_NAN_TEXT;
}

NonFiniteKind classify_non_finite(bool negative, uint64_t fraction, uint64_t quiet_bit) {
  if (fraction == 0) {
    return NonFiniteKind::INFINITE;
  }
  if ((fraction & quiet_bit) == 0) {
    return NonFiniteKind::SIGNALLING_NAN;
  }
  if (negative && fraction == quiet_bit) {
    return NonFiniteKind::INDEFINITE;
  }
  return NonFiniteKind::QUIET_NAN;
}

// ---------------------------------------------------------------------------------------------
// Choosing the seven digits shown.

static constexpr uint64_t SHOWN_LIMIT = POWERS_OF_TEN[SHOWN_DIGITS];
// Values from 2^-17 (10^-5 and a little more) up to below 2^63 are rounded directly.
static constexpr int32_t DIRECT_MIN_EXPONENT = -40;
static constexpr int32_t DIRECT_MAX_EXPONENT = 39;
static constexpr int32_t DIRECT_MIN_DECIMAL_EXPONENT = -4;

// The seven significant digits a value shows and its decimal exponent n (the value is
// 0.d1d2... times 10^n), after the rounding on the eighth digit.
namespace {
struct ShownDigits {
  uint64_t digits;
  int32_t exponent;
  bool fixed;  // the form, chosen by the exponent before the rounding
};
}  // namespace

// Rounds a normal value significand * 2^exponent (a 24-bit significand) to seven significant
// digits with 64-bit integers alone, for 2^-40 <= value < 2^63. The value scaled to seven
// digits is either significand * 10^k >> -exponent (k at most 11, below 2^61) or the integer
// value divided by a power of ten, and its discarded part decides the rounding exactly.
// Rounding the exact value once on the eighth digit gives what the two roundings of the
// decimal conversion give (17 digits, then 7) whenever the discarded part does not lie within
// 5 * 10^-11 below one half, which no single-precision value in this range does: the
// exhaustive check in tools/ compares every one with the two-step rounding. Returns false
// for values outside the range.
static bool round_directly(uint64_t significand, int32_t exponent, ShownDigits& shown) {
  if (exponent < DIRECT_MIN_EXPONENT || exponent > DIRECT_MAX_EXPONENT) {
    return false;
  }
  uint64_t kept = 0;
  int32_t decimal_exponent = 0;
  const uint64_t integer_part = exponent >= 0 ? significand << exponent : significand >> -exponent;
  if (integer_part >= SHOWN_LIMIT) {
    // An integer of eight or more digits (the exponent is not negative here): divide off the
    // digits past the seventh.
    decimal_exponent = SHOWN_DIGITS + 1;
    while (decimal_exponent < MAX_DIGITS_IN_64_BITS &&
           integer_part >= POWERS_OF_TEN[static_cast<size_t>(decimal_exponent)]) {
      ++decimal_exponent;
    }
    const uint64_t divisor = POWERS_OF_TEN[static_cast<size_t>(decimal_exponent - SHOWN_DIGITS)];
    kept = integer_part / divisor;
    if ((integer_part % divisor) * 2 >= divisor) {
      ++kept;
    }
  } else {
    const int32_t shift = -exponent;
    if (integer_part > 0) {
      decimal_exponent = 1;
      while (integer_part >= POWERS_OF_TEN[static_cast<size_t>(decimal_exponent)]) {
        ++decimal_exponent;
      }
    } else {
      // Below 1: the value is at least 10^(n-1) when significand * 10^(1-n) reaches 2^shift.
      const uint64_t one = uint64_t{1} << shift;
      while (significand * POWERS_OF_TEN[static_cast<size_t>(1 - decimal_exponent)] < one) {
        --decimal_exponent;
        if (decimal_exponent < DIRECT_MIN_DECIMAL_EXPONENT) {
          return false;
        }
      }
    }
    const uint64_t scaled =
        significand * POWERS_OF_TEN[static_cast<size_t>(SHOWN_DIGITS - decimal_exponent)];
    kept = scaled >> shift;
    if (shift > 0 && (scaled & ((uint64_t{1} << shift) - 1)) >= (uint64_t{1} << (shift - 1))) {
      ++kept;
    }
  }
  const bool fixed = decimal_exponent > 0 && decimal_exponent < FIXED_FORM_EXPONENT_LIMIT;
  if (kept == SHOWN_LIMIT) {
    kept = POWERS_OF_TEN[SHOWN_DIGITS - 1];
    ++decimal_exponent;
  }
  shown = {kept, decimal_exponent, fixed};
  return true;
}

// The seven digits a finite nonzero value significand * 2^exponent shows (a significand below
// 2^24; `subnormal` for the values below 2^-126), and the form they take.
[[gnu::always_inline]] static inline ShownDigits choose_digits(uint64_t significand,
                                                               int32_t exponent, bool subnormal) {
  ShownDigits shown{};
  if (!subnormal && round_directly(significand, exponent, shown)) {
    return shown;
  }
  // The form follows the decimal exponent of the 17-digit conversion, before the rounding
  // to seven digits; for a single-precision value that is the exponent of the value itself.
  const LeadingDigits leading = leading_digits(significand, exponent);
  const RoundedDigits converted =
      round_digits(leading.leading, LEADING_DIGIT_COUNT, leading.exponent, DECIMAL_DIGIT_COUNT);
  const bool fixed = converted.exponent > 0 && converted.exponent < FIXED_FORM_EXPONENT_LIMIT;
  // The fixed form shows n + 6 digits with n at least 1, the exponent form 7: the second
  // rounding keeps the smaller of 7 and that count, always the seven most significant digits.
  const RoundedDigits rounded =
      round_digits(converted.digits, DECIMAL_DIGIT_COUNT, converted.exponent, SHOWN_DIGITS);
  return {rounded.digits, rounded.exponent, fixed};
}

// ---------------------------------------------------------------------------------------------
// Laying out the text.

// "00" to "99": the two digits of every number below 100.
static constexpr uint32_t DIGIT_PAIR_COUNT = 100;
static constexpr std::array<char, 2 * DIGIT_PAIR_COUNT> DIGIT_PAIRS = [] {
  std::array<char, 2 * DIGIT_PAIR_COUNT> pairs{};
  for (uint32_t i = 0; i < DIGIT_PAIR_COUNT; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / DECIMAL_BASE);
    pairs[2 * i + 1] = static_cast<char>('0' + i % DECIMAL_BASE);
  }
  return pairs;
}();

static void write_digit_pair(uint32_t value, char* out) {
  out[0] = DIGIT_PAIRS[2 * value];
  out[1] = DIGIT_PAIRS[2 * value + 1];
}

// Writes the SHOWN_DIGITS digits of `value` (below 10^7, leading zeros included) as four
// independent pieces rather than one chain of divisions.
static constexpr uint32_t TEN_THOUSAND = DIGIT_PAIR_COUNT * DIGIT_PAIR_COUNT;
static_assert(SHOWN_DIGITS == 7);
static void write_shown_digits(uint64_t value, char* out) {
  const auto upper = static_cast<uint32_t>(value / TEN_THOUSAND);  // below 1000
  const auto lower = static_cast<uint32_t>(value % TEN_THOUSAND);
  out[0] = static_cast<char>('0' + upper / DIGIT_PAIR_COUNT);
  write_digit_pair(upper % DIGIT_PAIR_COUNT, out + 1);
  write_digit_pair(lower / DIGIT_PAIR_COUNT, out + 3);
  write_digit_pair(lower % DIGIT_PAIR_COUNT, out + 5);
}

// Writes `digits` (SHOWN_DIGITS of them) in the exponent form with `shown_exponent` after "E".
static int32_t write_exponent_form(const char* digits, int32_t shown_exponent, char* out) {
  int32_t length = 0;
  out[length++] = digits[0];
  out[length++] = '.';
  static_assert(FRACTION_DIGITS == SHOWN_DIGITS - 1);
  std::memcpy(out + length, digits + 1, FRACTION_DIGITS);
  length += FRACTION_DIGITS;
  out[length++] = 'E';
  out[length++] = shown_exponent < 0 ? '-' : '+';
  // A single-precision value shows exponents from -45 to +38.
  const auto magnitude =
      static_cast<uint32_t>(shown_exponent < 0 ? -shown_exponent : shown_exponent);
  static_assert(EXPONENT_DIGITS == 2);
  assert(magnitude < DIGIT_PAIR_COUNT);
  write_digit_pair(magnitude, out + length);
  return length + EXPONENT_DIGITS;
}

// The text of the shown digits in their form, after a minus sign for a negative value.
[[gnu::always_inline]] static inline RealText lay_out(bool negative, const ShownDigits& shown) {
  RealText text;
  char* out = text.chars.data();
  std::array<char, SHOWN_DIGITS> digits{};
  write_shown_digits(shown.digits, digits.data());
  int32_t length = 0;
  if (negative) {
    out[length++] = '-';
  }
  if (!shown.fixed) {
    text.length = length + write_exponent_form(digits.data(), shown.exponent - 1, out + length);
    return text;
  }
  // A carry of the second rounding adds a digit before the point only from 9999999.5 up, and the
  // single-precision values below 10^7 end at 9999999: the text keeps at most seven digits
  // before the point and fits the field.
  assert(shown.exponent < FIXED_FORM_EXPONENT_LIMIT);
  // The digits, then the point, then the digits after it padded with zeros; the first copy
  // may run past the point, which the later stores overwrite.
  std::array<char, SHOWN_DIGITS + FRACTION_DIGITS + 1> padded{};
  std::memcpy(padded.data(), digits.data(), SHOWN_DIGITS);
  std::fill(padded.begin() + SHOWN_DIGITS, padded.end(), '0');
  const int32_t before_point = shown.exponent;
  std::memcpy(out + length, padded.data(), SHOWN_DIGITS + 1);
  out[length + before_point] = '.';
  std::memcpy(out + length + before_point + 1, padded.data() + before_point, FRACTION_DIGITS);
  length += before_point + 1 + FRACTION_DIGITS;
  text.length = length;
  return text;
}

// Raises the invalid-operation exception as widening a signalling NaN to double does.
static void widen_signalling_nan(float value) {
  volatile float source = value;
  volatile double widened = source;
  static_cast<void>(widened);
}

// The special text of a non-finite value, padded with periods.
static RealText non_finite_form(float value, NonFiniteKind kind) {
  if (kind == NonFiniteKind::SIGNALLING_NAN) {
    widen_signalling_nan(value);
  }
  RealText text;
  const std::string_view special = non_finite_text(kind);
  std::copy(special.begin(), special.end(), text.chars.begin());
  std::fill(text.chars.begin() + static_cast<std::ptrdiff_t>(special.size()),
            text.chars.begin() + NON_FINITE_LENGTH, '.');
  text.length = NON_FINITE_LENGTH;
  return text;
}

// Either zero shows seven zeros in the exponent form, without sign.
static constexpr ShownDigits ZERO_DIGITS = {0, 1, false};

RealText format_real(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  const bool negative = (bits >> FLOAT_SIGN_SHIFT) != 0;
  const uint32_t field = (bits >> FLOAT_FRACTION_BITS) & FLOAT_EXPONENT_MASK;
  const uint32_t fraction = bits & FLOAT_FRACTION_MASK;
  if (field == FLOAT_EXPONENT_MASK) {
    return non_finite_form(value, classify_non_finite(negative, fraction, FLOAT_QUIET_BIT));
  }
  if (field == 0 && fraction == 0) {
    return lay_out(false, ZERO_DIGITS);
  }
  if (field == 0) {
    return lay_out(negative, choose_digits(fraction, 1 - FLOAT_EXPONENT_OFFSET, true));
  }
  const uint64_t significand = fraction | uint64_t{1} << FLOAT_FRACTION_BITS;
  const int32_t exponent = static_cast<int32_t>(field) - FLOAT_EXPONENT_OFFSET;
  return lay_out(negative, choose_digits(significand, exponent, false));
}

}  // namespace listio
