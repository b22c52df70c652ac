#include "listio/real_format.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "listio/real_format_tables.h"

namespace listio {

// Digits kept by the decimal conversion plus the one digit that decides its rounding.
static constexpr int32_t LEADING_DIGIT_COUNT = DECIMAL_DIGIT_COUNT + 1;
static constexpr uint64_t DECIMAL_BASE = 10;
static constexpr uint64_t ROUND_UP_DIGIT = 5;

// floor(x * log10(2)) equals (x * LOG10_2_MULTIPLIER) >> LOG10_2_SHIFT for |x| below 1200,
// which covers every binary magnitude of a double.
static constexpr int32_t LOG10_2_MULTIPLIER = 78913;
static constexpr int32_t LOG10_2_SHIFT = 18;

static constexpr int32_t UINT64_BITS = 64;

static constexpr int32_t FLOAT_FRACTION_BITS = 23;
static constexpr uint32_t FLOAT_FRACTION_MASK = (uint32_t{1} << FLOAT_FRACTION_BITS) - 1;
static constexpr uint32_t FLOAT_EXPONENT_MASK = 0xFF;
static constexpr uint32_t FLOAT_SIGN_SHIFT = 31;
static constexpr uint32_t FLOAT_QUIET_BIT = uint32_t{1} << (FLOAT_FRACTION_BITS - 1);
// A normal float is (2^23 + fraction) * 2^(field - 150); a subnormal one fraction * 2^-149.
static constexpr int32_t FLOAT_EXPONENT_OFFSET = 150;

static constexpr int32_t DOUBLE_FRACTION_BITS = 52;
static constexpr uint64_t DOUBLE_FRACTION_MASK = (uint64_t{1} << DOUBLE_FRACTION_BITS) - 1;
static constexpr uint64_t DOUBLE_EXPONENT_MASK = 0x7FF;
static constexpr uint64_t DOUBLE_SIGN_SHIFT = 63;
static constexpr uint64_t DOUBLE_QUIET_BIT = uint64_t{1} << (DOUBLE_FRACTION_BITS - 1);
// A normal double is (2^52 + fraction) * 2^(field - 1075); a subnormal one fraction * 2^-1074.
static constexpr int32_t DOUBLE_EXPONENT_OFFSET = 1075;

// The fast scaling handles significands below 2^24 whose binary magnitude (bit width of the
// significand plus the binary exponent) is that of a single-precision value: from -148 (the
// smallest subnormal, 2^-149) to 128 (the largest finite value, below 2^128). Their decimal
// scale 10^k then has k from -21 to 62, within the power-of-five table.
static constexpr uint64_t FAST_SIGNIFICAND_LIMIT = uint64_t{1} << (FLOAT_FRACTION_BITS + 1);
static constexpr int32_t FAST_MIN_MAGNITUDE = -148;
static constexpr int32_t FAST_MAX_MAGNITUDE = 128;

static constexpr int32_t WIDE_LIMB_BITS = 32;
// Holds a double's significand times 5^341 (below 2^846) and a double's magnitude (below 2^1024).
static constexpr int32_t WIDE_LIMB_CAPACITY = 34;
// Three limbs hold the 64 bits that start at any bit of the lowest of them.
static constexpr int32_t WIDE_WINDOW_LIMBS = 3;
// The largest power of five that fits a wide limb, used as the step of the wide scaling.
static constexpr int32_t WIDE_POW5_STEP = 13;
static_assert(detail::POW5_TABLE[WIDE_POW5_STEP][0] < (uint64_t{1} << WIDE_LIMB_BITS));
static_assert(detail::POW5_TABLE[WIDE_POW5_STEP + 1][0] >= (uint64_t{1} << WIDE_LIMB_BITS));

// Parameters of the list-directed form.
static constexpr int32_t FRACTION_DIGITS = 6;
static constexpr int32_t EXPONENT_DIGITS = 2;
static constexpr int32_t SHOWN_DIGITS = 7;
// The fixed form holds the digits before the point, the point and the fraction digits.
static constexpr int32_t FIXED_FORM_EXPONENT_LIMIT = VALUE_FIELD_WIDTH - FRACTION_DIGITS - 1;
static constexpr int32_t NON_FINITE_LENGTH = 13;
static_assert(SHOWN_DIGITS < DECIMAL_DIGIT_COUNT);

namespace {

__extension__ typedef unsigned __int128 Uint128;

// The first 18 significant digits of a positive value, truncated: `leading` is
// floor(value * 10^(18 - exponent)), between 10^17 and 10^18 - 1, and the value lies in
// [10^(exponent - 1), 10^exponent).
struct LeadingDigits {
  uint64_t leading;
  int32_t exponent;
};

// A value rounded to `count` significant digits: `digits` lies in [10^(count - 1), 10^count)
// and the rounded value is 0.digits times 10^exponent.
struct RoundedDigits {
  uint64_t digits;
  int32_t exponent;
};

// A natural number of up to WIDE_LIMB_CAPACITY 32-bit limbs, least significant first; limbs at
// and above `size` are zero.
struct WideNatural {
  std::array<uint32_t, WIDE_LIMB_CAPACITY> limbs{};
  int32_t size = 0;
};

enum class NonFiniteKind { INFINITE, INDEFINITE, QUIET_NAN, SIGNALLING_NAN };

}  // namespace

static constexpr std::string_view INFINITE_TEXT = "1#INF";
static constexpr std::string_view INDEFINITE_TEXT = "1#IND";
static constexpr std::string_view QUIET_NAN_TEXT = "1#QNAN";
static constexpr std::string_view SIGNALLING_NAN_TEXT = "1#SNAN";

static std::string_view non_finite_text(NonFiniteKind kind) {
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

static NonFiniteKind classify_non_finite(bool negative, uint64_t fraction, uint64_t quiet_bit) {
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

// The bit width of the significand plus the binary exponent: the value lies in
// [2^(magnitude - 1), 2^magnitude).
static int32_t binary_magnitude(uint64_t significand, int32_t exponent) {
  return static_cast<int32_t>(std::bit_width(significand)) + exponent;
}

// n such that a value of binary magnitude `magnitude` (it lies in [2^(magnitude - 1),
// 2^magnitude)) lies in [10^(n - 1), 10^(n + 1)): the exponent of 2^(magnitude - 1).
static int32_t decimal_exponent_estimate(int32_t magnitude) {
  return (((magnitude - 1) * LOG10_2_MULTIPLIER) >> LOG10_2_SHIFT) + 1;
}

// `scaled` is floor(value * 10^(18 - estimate)) with 18 or 19 digits.
static LeadingDigits settle_exponent(uint64_t scaled, int32_t estimate) {
  assert(scaled >= detail::POW10_TABLE[LEADING_DIGIT_COUNT - 1]);
  if (scaled >= detail::POW10_TABLE[LEADING_DIGIT_COUNT]) {
    return {scaled / DECIMAL_BASE, estimate + 1};
  }
  return {scaled, estimate};
}

// The leading digits of significand * 2^exponent for a significand in [1, 2^24) and a binary
// magnitude from FAST_MIN_MAGNITUDE to FAST_MAX_MAGNITUDE. All arithmetic is exact.
static LeadingDigits leading_digits_fast(uint64_t significand, int32_t exponent) {
  const int32_t magnitude = binary_magnitude(significand, exponent);
  assert(significand < FAST_SIGNIFICAND_LIMIT);
  assert(magnitude >= FAST_MIN_MAGNITUDE && magnitude <= FAST_MAX_MAGNITUDE);
  const int32_t estimate = decimal_exponent_estimate(magnitude);
  const int32_t scale = LEADING_DIGIT_COUNT - estimate;
  uint64_t scaled = 0;
  if (scale >= 0) {
    // value * 10^scale = significand * 5^scale * 2^(exponent + scale); the product has at most
    // 24 + 144 bits and the result fits 64 bits.
    const auto& pow5 = detail::POW5_TABLE[static_cast<size_t>(scale)];
    const Uint128 low = Uint128{significand} * pow5[0];
    const Uint128 middle = Uint128{significand} * pow5[1] + (low >> UINT64_BITS);
    const uint64_t high = significand * pow5[2] + static_cast<uint64_t>(middle >> UINT64_BITS);
    const int32_t shift = exponent + scale;
    if (shift >= 0) {
      scaled = static_cast<uint64_t>(low) << shift;
    } else if (-shift < UINT64_BITS) {
      const Uint128 window =
          (Uint128{static_cast<uint64_t>(middle)} << UINT64_BITS) | static_cast<uint64_t>(low);
      scaled = static_cast<uint64_t>(window >> -shift);
    } else {
      const Uint128 window = (Uint128{high} << UINT64_BITS) | static_cast<uint64_t>(middle);
      scaled = static_cast<uint64_t>(window >> (-shift - UINT64_BITS));
    }
  } else {
    // value / 10^j = (significand * 2^(exponent - j)) / 5^j with j = -scale at most 21; the
    // value is at least 10^(17 + j), so exponent >= j, and below 2^128.
    const int32_t down = -scale;
    const Uint128 numerator = Uint128{significand} << (exponent - down);
    scaled = static_cast<uint64_t>(numerator / detail::POW5_TABLE[static_cast<size_t>(down)][0]);
  }
  return settle_exponent(scaled, estimate);
}

static void wide_assign(WideNatural& number, uint64_t value) {
  number = WideNatural{};
  while (value != 0) {
    number.limbs[static_cast<size_t>(number.size++)] = static_cast<uint32_t>(value);
    value >>= WIDE_LIMB_BITS;
  }
}

static void wide_multiply(WideNatural& number, uint32_t factor) {
  uint64_t carry = 0;
  for (int32_t i = 0; i < number.size; ++i) {
    const uint64_t product = uint64_t{number.limbs[static_cast<size_t>(i)]} * factor + carry;
    number.limbs[static_cast<size_t>(i)] = static_cast<uint32_t>(product);
    carry = product >> WIDE_LIMB_BITS;
  }
  if (carry != 0) {
    assert(number.size < WIDE_LIMB_CAPACITY);
    number.limbs[static_cast<size_t>(number.size++)] = static_cast<uint32_t>(carry);
  }
}

// Replaces the number by floor(number / divisor).
static void wide_divide(WideNatural& number, uint32_t divisor) {
  uint64_t remainder = 0;
  for (int32_t i = number.size - 1; i >= 0; --i) {
    const uint64_t current = (remainder << WIDE_LIMB_BITS) | number.limbs[static_cast<size_t>(i)];
    number.limbs[static_cast<size_t>(i)] = static_cast<uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  while (number.size > 0 && number.limbs[static_cast<size_t>(number.size - 1)] == 0) {
    --number.size;
  }
}

static void wide_shift_left(WideNatural& number, int32_t bits) {
  const int32_t limb_shift = bits / WIDE_LIMB_BITS;
  const int32_t bit_shift = bits % WIDE_LIMB_BITS;
  if (number.size == 0) {
    return;
  }
  const int32_t new_size = number.size + limb_shift + 1;
  assert(new_size <= WIDE_LIMB_CAPACITY);
  for (int32_t i = new_size - 1; i >= 0; --i) {
    const int32_t source = i - limb_shift;
    const uint64_t upper =
        (source >= 0 && source < number.size) ? number.limbs[static_cast<size_t>(source)] : 0;
    const uint64_t lower = (source >= 1 && source - 1 < number.size)
                               ? number.limbs[static_cast<size_t>(source - 1)]
                               : 0;
    const uint64_t combined = ((upper << WIDE_LIMB_BITS) | lower) << bit_shift;
    number.limbs[static_cast<size_t>(i)] = static_cast<uint32_t>(combined >> WIDE_LIMB_BITS);
  }
  number.size = new_size;
  while (number.size > 0 && number.limbs[static_cast<size_t>(number.size - 1)] == 0) {
    --number.size;
  }
}

// The 64 bits of the number from bit `position` up.
static uint64_t wide_bits_at(const WideNatural& number, int32_t position) {
  const int32_t first = position / WIDE_LIMB_BITS;
  const int32_t offset = position % WIDE_LIMB_BITS;
  Uint128 window = 0;
  for (int32_t i = WIDE_WINDOW_LIMBS - 1; i >= 0; --i) {
    const int32_t index = first + i;
    const uint32_t limb = index < number.size ? number.limbs[static_cast<size_t>(index)] : 0;
    window = (window << WIDE_LIMB_BITS) | limb;
  }
  return static_cast<uint64_t>(window >> offset);
}

static void wide_multiply_pow5(WideNatural& number, int32_t power) {
  for (; power >= WIDE_POW5_STEP; power -= WIDE_POW5_STEP) {
    wide_multiply(number, static_cast<uint32_t>(detail::POW5_TABLE[WIDE_POW5_STEP][0]));
  }
  if (power > 0) {
    wide_multiply(number, static_cast<uint32_t>(detail::POW5_TABLE[static_cast<size_t>(power)][0]));
  }
}

static void wide_divide_pow5(WideNatural& number, int32_t power) {
  for (; power >= WIDE_POW5_STEP; power -= WIDE_POW5_STEP) {
    wide_divide(number, static_cast<uint32_t>(detail::POW5_TABLE[WIDE_POW5_STEP][0]));
  }
  if (power > 0) {
    wide_divide(number, static_cast<uint32_t>(detail::POW5_TABLE[static_cast<size_t>(power)][0]));
  }
}

// The leading digits of significand * 2^exponent for any positive finite double: the same
// scaling as the fast path with a big natural number on the stack.
static LeadingDigits leading_digits_wide(uint64_t significand, int32_t exponent) {
  const int32_t magnitude = binary_magnitude(significand, exponent);
  const int32_t estimate = decimal_exponent_estimate(magnitude);
  const int32_t scale = LEADING_DIGIT_COUNT - estimate;
  WideNatural number;
  wide_assign(number, significand);
  uint64_t scaled = 0;
  if (scale >= 0) {
    wide_multiply_pow5(number, scale);
    const int32_t shift = exponent + scale;
    scaled = shift >= 0 ? wide_bits_at(number, 0) << shift : wide_bits_at(number, -shift);
  } else {
    const int32_t down = -scale;
    wide_shift_left(number, exponent - down);
    wide_divide_pow5(number, down);
    scaled = wide_bits_at(number, 0);
  }
  return settle_exponent(scaled, estimate);
}

// Rounds `value`, `width` digits long, to its first `count` digits on the digit that follows
// them: 5 or more adds one, a carry out of the first digit gives 10^(count - 1) and one more in
// the exponent.
static RoundedDigits round_digits(uint64_t value, int32_t width, int32_t exponent, int32_t count) {
  const uint64_t with_next = value / detail::POW10_TABLE[static_cast<size_t>(width - count - 1)];
  uint64_t kept = with_next / DECIMAL_BASE;
  if (with_next % DECIMAL_BASE >= ROUND_UP_DIGIT) {
    ++kept;
  }
  if (kept == detail::POW10_TABLE[static_cast<size_t>(count)]) {
    return {detail::POW10_TABLE[static_cast<size_t>(count - 1)], exponent + 1};
  }
  return {kept, exponent};
}

// Writes the `count` decimal digits of `value` (below 10^count, leading zeros included).
static void write_digits(uint64_t value, int32_t count, char* out) {
  for (int32_t i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % DECIMAL_BASE);
    value /= DECIMAL_BASE;
  }
}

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

static DecimalDigits non_finite_digits(bool negative, NonFiniteKind kind) {
  DecimalDigits result;
  result.sign = negative ? '-' : ' ';
  result.finite = false;
  const std::string_view text = non_finite_text(kind);
  std::copy(text.begin(), text.end(), result.digits.begin());
  result.digit_count = static_cast<int32_t>(text.size());
  return result;
}

DecimalDigits to_decimal_digits(double value, int32_t count) {
  assert(count >= 1 && count <= DECIMAL_DIGIT_COUNT);
  const auto bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits >> DOUBLE_SIGN_SHIFT) != 0;
  const uint64_t field = (bits >> DOUBLE_FRACTION_BITS) & DOUBLE_EXPONENT_MASK;
  const uint64_t fraction = bits & DOUBLE_FRACTION_MASK;
  if (field == DOUBLE_EXPONENT_MASK) {
    return non_finite_digits(negative, classify_non_finite(negative, fraction, DOUBLE_QUIET_BIT));
  }
  DecimalDigits result;
  if (field == 0 && fraction == 0) {
    result.digits[0] = '0';
    result.digit_count = 1;
    return result;
  }
  uint64_t significand = fraction;
  int32_t exponent = 1 - DOUBLE_EXPONENT_OFFSET;
  if (field != 0) {
    significand |= uint64_t{1} << DOUBLE_FRACTION_BITS;
    exponent = static_cast<int32_t>(field) - DOUBLE_EXPONENT_OFFSET;
  }
  const int32_t trailing = std::countr_zero(significand);
  significand >>= trailing;
  exponent += trailing;
  const int32_t magnitude = binary_magnitude(significand, exponent);
  const LeadingDigits leading = (significand < FAST_SIGNIFICAND_LIMIT &&
                                 magnitude >= FAST_MIN_MAGNITUDE && magnitude <= FAST_MAX_MAGNITUDE)
                                    ? leading_digits_fast(significand, exponent)
                                    : leading_digits_wide(significand, exponent);
  RoundedDigits rounded =
      round_digits(leading.leading, LEADING_DIGIT_COUNT, leading.exponent, count);
  int32_t kept = count;
  while (rounded.digits % DECIMAL_BASE == 0) {
    rounded.digits /= DECIMAL_BASE;
    --kept;
  }
  result.sign = negative ? '-' : ' ';
  result.exponent = static_cast<int16_t>(rounded.exponent);
  result.digit_count = kept;
  write_digits(rounded.digits, kept, result.digits.data());
  return result;
}

// Raises the invalid-operation exception as widening a signalling NaN to double does.
// Powers of ten from 10^0 to 10^18, for the direct rounding below.
static constexpr std::array<uint64_t, 19> DIRECT_POW10 = [] {
  std::array<uint64_t, 19> powers{};
  powers[0] = 1;
  for (size_t i = 1; i < powers.size(); ++i) {
    powers[i] = powers[i - 1] * DECIMAL_BASE;
  }
  return powers;
}();
static constexpr uint64_t SHOWN_LIMIT = DIRECT_POW10[SHOWN_DIGITS];
// Values from 2^-17 (10^-5 and a little more) up to below 2^63 are rounded directly.
static constexpr int32_t DIRECT_MIN_EXPONENT = -40;
static constexpr int32_t DIRECT_MAX_EXPONENT = 39;
static constexpr int32_t DIRECT_MIN_DECIMAL_EXPONENT = -4;

// The seven significant digits a value shows and its decimal exponent n (the value is
// 0.d1d2... times 10^n), after the rounding on the eighth digit.
struct ShownDigits {
  uint64_t digits;
  int32_t exponent;
  bool fixed;  // the form, chosen by the exponent before the rounding
};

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
    while (decimal_exponent < static_cast<int32_t>(DIRECT_POW10.size()) &&
           integer_part >= DIRECT_POW10[static_cast<size_t>(decimal_exponent)]) {
      ++decimal_exponent;
    }
    const uint64_t divisor = DIRECT_POW10[static_cast<size_t>(decimal_exponent - SHOWN_DIGITS)];
    kept = integer_part / divisor;
    if ((integer_part % divisor) * 2 >= divisor) {
      ++kept;
    }
  } else {
    const int32_t shift = -exponent;
    if (integer_part > 0) {
      decimal_exponent = 1;
      while (integer_part >= DIRECT_POW10[static_cast<size_t>(decimal_exponent)]) {
        ++decimal_exponent;
      }
    } else {
      // Below 1: the value is at least 10^(n-1) when significand * 10^(1-n) reaches 2^shift.
      const uint64_t one = uint64_t{1} << shift;
      while (significand * DIRECT_POW10[static_cast<size_t>(1 - decimal_exponent)] < one) {
        --decimal_exponent;
        if (decimal_exponent < DIRECT_MIN_DECIMAL_EXPONENT) {
          return false;
        }
      }
    }
    const uint64_t scaled =
        significand * DIRECT_POW10[static_cast<size_t>(SHOWN_DIGITS - decimal_exponent)];
    kept = scaled >> shift;
    if (shift > 0 && (scaled & ((uint64_t{1} << shift) - 1)) >= (uint64_t{1} << (shift - 1))) {
      ++kept;
    }
  }
  const bool fixed = decimal_exponent > 0 && decimal_exponent < FIXED_FORM_EXPONENT_LIMIT;
  if (kept == SHOWN_LIMIT) {
    kept = DIRECT_POW10[SHOWN_DIGITS - 1];
    ++decimal_exponent;
  }
  shown = {kept, decimal_exponent, fixed};
  return true;
}

static void widen_signalling_nan(float value) {
  volatile float source = value;
  volatile double widened = source;
  static_cast<void>(widened);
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

RealText format_real(float value) {
  RealText text;
  char* out = text.chars.data();
  const auto bits = std::bit_cast<uint32_t>(value);
  const bool negative = (bits >> FLOAT_SIGN_SHIFT) != 0;
  const uint32_t field = (bits >> FLOAT_FRACTION_BITS) & FLOAT_EXPONENT_MASK;
  const uint32_t fraction = bits & FLOAT_FRACTION_MASK;
  if (field == FLOAT_EXPONENT_MASK) {
    const NonFiniteKind kind = classify_non_finite(negative, fraction, FLOAT_QUIET_BIT);
    if (kind == NonFiniteKind::SIGNALLING_NAN) {
      widen_signalling_nan(value);
    }
    const std::string_view special = non_finite_text(kind);
    std::copy(special.begin(), special.end(), out);
    std::fill(out + special.size(), out + NON_FINITE_LENGTH, '.');
    text.length = NON_FINITE_LENGTH;
    return text;
  }
  std::array<char, SHOWN_DIGITS> digits{};
  if (field == 0 && fraction == 0) {
    digits.fill('0');
    text.length = write_exponent_form(digits.data(), 0, out);
    return text;
  }
  uint64_t significand = fraction;
  int32_t exponent = 1 - FLOAT_EXPONENT_OFFSET;
  if (field != 0) {
    significand |= uint64_t{1} << FLOAT_FRACTION_BITS;
    exponent = static_cast<int32_t>(field) - FLOAT_EXPONENT_OFFSET;
  }
  // The form follows the decimal exponent of the 17-digit conversion, before the rounding
  // to seven digits; for a single-precision value that is the exponent of the value itself.
  ShownDigits shown{};
  if (field == 0 || !round_directly(significand, exponent, shown)) {
    const LeadingDigits leading = leading_digits_fast(significand, exponent);
    const RoundedDigits converted =
        round_digits(leading.leading, LEADING_DIGIT_COUNT, leading.exponent, DECIMAL_DIGIT_COUNT);
    const bool fixed = converted.exponent > 0 && converted.exponent < FIXED_FORM_EXPONENT_LIMIT;
    // The fixed form shows n + 6 digits with n at least 1, the exponent form 7: the second
    // rounding keeps the smaller of 7 and that count, always the seven most significant digits.
    const RoundedDigits rounded =
        round_digits(converted.digits, DECIMAL_DIGIT_COUNT, converted.exponent, SHOWN_DIGITS);
    shown = {rounded.digits, rounded.exponent, fixed};
  }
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

}  // namespace listio
