/*
 * Turns the bits of a double into a sign, a decimal exponent and up to `count` rounded digits
 * without trailing zeros. Infinities, NaNs and zeros are answered first. Any other value becomes
 * an odd integer times a power of two, whose leading decimal digits come from leading_digits when
 * the value is within its limits and from exact arithmetic on a WideNatural otherwise. Both paths
 * give a LeadingDigits, so the rounding and stripping after them are shared. Nothing is kept
 * between calls.
 */
#include "tests/support/decimal_digits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <string_view>

#include "listio/float_traits.h"
#include "listio/real_format.h"
#include "tests/support/leading_digits.h"
#include "tests/support/powers_of_five.h"

namespace test_support {

using detail::DECIMAL_BASE;

using listio::DOUBLE_EXPONENT_FIELD_MASK;
using listio::DOUBLE_EXPONENT_OFFSET;
using listio::DOUBLE_FRACTION_BITS;
using listio::DOUBLE_FRACTION_MASK;
using listio::DOUBLE_QUIET_BIT;
using listio::DOUBLE_SIGN_SHIFT;

// With 32-bit limbs, a limb times a 32-bit factor plus a carry fits in 64 bits: (2^32 - 1)^2 +
// (2^32 - 1) is below 2^64.
static constexpr int32_t WIDE_LIMB_BITS = 32;
// Holds a double's significand times 5^341 (below 2^846) and a double's magnitude (below 2^1024).
static constexpr int32_t WIDE_LIMB_CAPACITY = 34;
// Three limbs hold the 64 bits that start at any bit of the lowest of them.
static constexpr int32_t WIDE_WINDOW_LIMBS = 3;
// The largest power of five that fits a wide limb, used as the step of the wide scaling.
static constexpr int32_t WIDE_POW5_STEP = 13;
// 5^13 is 1220703125, below 2^32, and 5^14 is 6103515625, above it. The casts of table entries to
// uint32_t further down therefore lose nothing up to this step.
static_assert(POW5_TABLE[WIDE_POW5_STEP][0] < (uint64_t{1} << WIDE_LIMB_BITS));
static_assert(POW5_TABLE[WIDE_POW5_STEP + 1][0] >= (uint64_t{1} << WIDE_LIMB_BITS));

namespace {

// A natural number of up to WIDE_LIMB_CAPACITY 32-bit limbs, least significant first; limbs at
// and above `size` are zero.
struct WideNatural {
  std::array<uint32_t, WIDE_LIMB_CAPACITY> limbs{};
  // Zero has size 0. The operations keep the top limb in use non-zero, so the size also bounds the
  // magnitude.
  int32_t size = 0;
};

}  // namespace

static void wide_assign(WideNatural& number, uint64_t value) {
  // Clears all limbs, not just the size, to keep those above it zero. A value of 2^32 + 5 is then
  // stored as the limbs 5 and 1.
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
  // Long division from the top limb down. The remainder stays below the divisor, so each partial
  // quotient fits one limb. For 2^32 divided by 5, the top limb gives 0 remainder 1, the next
  // gives 858993459, and the empty top limb is then dropped.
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

// `bits` must not be negative. The number is shifted in place.
static void wide_shift_left(WideNatural& number, int32_t bits) {
  const int32_t limb_shift = bits / WIDE_LIMB_BITS;
  const int32_t bit_shift = bits % WIDE_LIMB_BITS;
  if (number.size == 0) {
    return;
  }
  // One limb more than the whole-limb shift needs, for the bits pushed out of the top limb; it is
  // trimmed below if it stays zero.
  const int32_t new_size = number.size + limb_shift + 1;
  assert(new_size <= WIDE_LIMB_CAPACITY);
  // Goes from the top down because limb i is built from limbs at or below i, which must not be
  // overwritten before they are read.
  for (int32_t i = new_size - 1; i >= 0; --i) {
    const int32_t source = i - limb_shift;
    const uint64_t upper =
        (source >= 0 && source < number.size) ? number.limbs[static_cast<size_t>(source)] : 0;
    const uint64_t lower = (source >= 1 && source - 1 < number.size)
                               ? number.limbs[static_cast<size_t>(source - 1)]
                               : 0;
    // Joining two neighbours in 64 bits also works for a bit shift of 0, where shifting a 32-bit
    // limb right by 32 would be undefined. For 0x80000001 shifted by 4, limb 1 becomes 8 and limb
    // 0 becomes 0x10.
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
  listio::Uint128 window = 0;
  for (int32_t i = WIDE_WINDOW_LIMBS - 1; i >= 0; --i) {
    const int32_t index = first + i;
    // Limbs beyond the size count as zero, which also keeps the window from reading past the
    // array.
    const uint32_t limb = index < number.size ? number.limbs[static_cast<size_t>(index)] : 0;
    window = (window << WIDE_LIMB_BITS) | limb;
  }
  return static_cast<uint64_t>(window >> offset);
}

static void wide_multiply_pow5(WideNatural& number, int32_t power) {
  // A power of 30 is multiplied in as 13, 13 and 4; a power of 0 changes nothing.
  for (; power >= WIDE_POW5_STEP; power -= WIDE_POW5_STEP) {
    wide_multiply(number, static_cast<uint32_t>(POW5_TABLE[WIDE_POW5_STEP][0]));
  }
  if (power > 0) {
    wide_multiply(number, static_cast<uint32_t>(POW5_TABLE[static_cast<size_t>(power)][0]));
  }
}

static void wide_divide_pow5(WideNatural& number, int32_t power) {
  // Dividing in steps gives the same result as one division by the whole power, since the floor of
  // a floored quotient is the floor of the full one.
  for (; power >= WIDE_POW5_STEP; power -= WIDE_POW5_STEP) {
    wide_divide(number, static_cast<uint32_t>(POW5_TABLE[WIDE_POW5_STEP][0]));
  }
  if (power > 0) {
    wide_divide(number, static_cast<uint32_t>(POW5_TABLE[static_cast<size_t>(power)][0]));
  }
}

// The leading digits of significand * 2^exponent for any positive finite double: the same
// scaling as the fast path with a big natural number on the stack.
static LeadingDigits leading_digits_wide(uint64_t significand, int32_t exponent) {
  const int32_t magnitude = binary_magnitude(significand, exponent);
  const int32_t estimate = decimal_exponent_estimate(magnitude);
  // Scaling by 10^scale is split into 5^scale, done on the wide number, and 2^scale, added to the
  // binary exponent. For example 1.5 is 3 * 2^-1; with a scale of 3 it gives 3 * 125 = 375 and a
  // shift of 2, hence 1500.
  const int32_t scale = LEADING_DIGIT_COUNT - estimate;
  WideNatural number;
  wide_assign(number, significand);
  uint64_t scaled = 0;
  if (scale >= 0) {
    wide_multiply_pow5(number, scale);
    const int32_t shift = exponent + scale;
    // A negative shift reads the number from bit -shift up, which drops the fraction below the
    // last digit.
    scaled = shift >= 0 ? wide_bits_at(number, 0) << shift : wide_bits_at(number, -shift);
  } else {
    const int32_t down = -scale;
    // The shift comes before the division: dividing first would floor away digits that the shift
    // should have carried up.
    wide_shift_left(number, exponent - down);
    wide_divide_pow5(number, down);
    scaled = wide_bits_at(number, 0);
  }
  return settle_exponent(scaled, estimate);
}

// Writes the `count` decimal digits of `value` (below 10^count, leading zeros included).
static void write_digits(uint64_t value, int32_t count, char* out) {
  // Fills from the last place back, so 42 with a count of 4 gives 0042. No terminator is written.
  for (int32_t i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % DECIMAL_BASE);
    value /= DECIMAL_BASE;
  }
}

// The text takes the place of the digits, and `finite` is what tells the two apart; the exponent
// is not set.
static DecimalDigits non_finite_digits(bool negative, listio::NonFiniteKind kind) {
  DecimalDigits result;
  result.sign = negative ? '-' : ' ';
  result.finite = false;
  const std::string_view text = listio::non_finite_text(kind);
  std::copy(text.begin(), text.end(), result.digits.begin());
  result.digit_count = static_cast<int32_t>(text.size());
  return result;
}

DecimalDigits decimal_digits_of_bits(uint64_t bits, int32_t count) {
  assert(count >= 1 && count <= listio::DECIMAL_DIGIT_COUNT);
  const bool negative = (bits >> DOUBLE_SIGN_SHIFT) != 0;
  const uint64_t field = (bits >> DOUBLE_FRACTION_BITS) & DOUBLE_EXPONENT_FIELD_MASK;
  const uint64_t fraction = bits & DOUBLE_FRACTION_MASK;
  if (field == DOUBLE_EXPONENT_FIELD_MASK) {
    return non_finite_digits(negative,
                             listio::classify_non_finite(negative, fraction, DOUBLE_QUIET_BIT));
  }
  DecimalDigits result;
  // Zero must leave here: below, its 64 trailing zero bits would make the shift undefined, and
  // stripping zeros from 0 would never end. Sign and exponent are not set, so both zeros give the
  // same result.
  if (field == 0 && fraction == 0) {
    result.digits[0] = '0';
    result.digit_count = 1;
    return result;
  }
  uint64_t significand = fraction;
  // Subnormals have no implicit leading bit and share the exponent of field 1.
  int32_t exponent = 1 - DOUBLE_EXPONENT_OFFSET;
  if (field != 0) {
    significand |= uint64_t{1} << DOUBLE_FRACTION_BITS;
    exponent = static_cast<int32_t>(field) - DOUBLE_EXPONENT_OFFSET;
  }
  // Moves the trailing zero bits into the exponent without changing the value: 10.0 becomes 5 *
  // 2^1. The smaller significand lets more values pass the limit of leading_digits.
  const int32_t trailing = std::countr_zero(significand);
  significand >>= trailing;
  exponent += trailing;
  const int32_t magnitude = binary_magnitude(significand, exponent);
  const LeadingDigits leading =
      (significand < LEADING_SIGNIFICAND_LIMIT && magnitude >= LEADING_MIN_MAGNITUDE &&
       magnitude <= LEADING_MAX_MAGNITUDE)
          ? leading_digits(significand, exponent)
          : leading_digits_wide(significand, exponent);
  RoundedDigits rounded =
      round_digits(leading.leading, LEADING_DIGIT_COUNT, leading.exponent, count);
  int32_t kept = count;
  // With a count of 7, 0.5 is rounded to 5000000 and stripped to the single digit 5. The loop ends
  // because the digits are not zero, and the exponent is left as it was.
  while (rounded.digits % DECIMAL_BASE == 0) {
    rounded.digits /= DECIMAL_BASE;
    --kept;
  }
  result.sign = negative ? '-' : ' ';
  // The decimal exponents of doubles stay within a few hundred of zero, so the narrowing loses
  // nothing.
  result.exponent = static_cast<int16_t>(rounded.exponent);
  result.digit_count = kept;
  write_digits(rounded.digits, kept, result.digits.data());
  return result;
}

}  // namespace test_support
