#include "listio/real_format.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "listio/float_traits.h"
#include "listio/power_tables.h"
#include "listio/real_format_tables.h"

namespace listio {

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

static constexpr std::string_view special_text(NonFiniteKind kind) {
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

std::string_view non_finite_text(NonFiniteKind kind) {
  return special_text(kind);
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
static constexpr int32_t SIGNIFICAND_BITS = FLOAT_FRACTION_BITS + 1;
static constexpr uint32_t LEADING_BIT = uint32_t{1} << FLOAT_FRACTION_BITS;

// The seven significant digits a value shows and its decimal exponent n (the value is
// 0.d1d2... times 10^n), after the rounding on the eighth digit.
namespace {
struct ShownDigits {
  uint64_t digits;
  int32_t exponent;
  bool fixed;  // the form, chosen by the exponent before the rounding
};
}  // namespace

// The shown digits of a finite nonzero value m * 2^(b - 24), with m normalized to 24 bits
// (2^23 <= m < 2^24) and the binary magnitude b from -148 to 128, given as the index
// b - DECADE_MIN_MAGNITUDE of its decade, from one 64-bit product with the decade's multiplier.
//
// The decade n (10^(n-1) <= value < 10^n) is that of 2^(b-1), or one more when m reaches the
// threshold of b: both are exact, from the table. Then y = value * 10^(7-n) lies in
// [10^6, 10^7); let f be its fraction. Rounding the value to 17 digits on the 18th and that
// to seven on the eighth rounds floor(y) up exactly when f >= 1/2 - 5 * 10^-11: the ten
// digits after the seventh, as a real r in [0, 10^10), round to 5000000000 or more from
// r >= 4999999999.5 on. (The 17-digit rounding could also carry into the next decade and
// change the form, but only for a value less than 5 * 10^-18 of itself below 10^n; the form
// changes at 1 and 10^7, and the values next to them lie 6 * 10^-8 and 10^-7 away.)
//
// The product m * M, M = ceil(2^(b + 36) * 10^(7-n)) the decade's multiplier, is y in units of
// 2^-60 (FRACTION_BITS): its bits above the lowest 60 are floor(y), those 60 the first bits of
// f. The rounding adds 1 - t to it, t the threshold in those units rounded up, and keeps the
// bits above the 60: floor(y) plus the carry, which comes exactly when f >= t. The product is
// exact when M is (values below 10^7 down to about 2^-37, the whole fixed form among them),
// and otherwise high by less than m units, that is less than 2^-36 in y: a rounding up that
// can err only for f less than 2^-36 + 5 * 10^-11 below one half. Near an integer N this is
// harmless: just below N the result is N either way (a carry to 10^7 included, which gives
// 10^6 in the next decade as the rounding up does). No single-precision value comes near:
// apart from exact halves, which round up either way, the f of none lies within 10^-9 of one
// half (the values nearest it are in the tests), and `tools/exhaustive_check.sh format`
// compares every one of the 2^32 patterns with the exact two-step rounding.
static ShownDigits round_to_shown(uint32_t significand, size_t decade_index) {
  assert(significand >= LEADING_BIT && significand < LEADING_BIT << 1);
  assert(decade_index < detail::DECADE_TABLE.size());
  static_assert(sizeof(detail::Decade) == 32);
  const detail::Decade& decade = detail::DECADE_TABLE[decade_index];
  const bool above = significand >= decade.threshold;
  const int32_t exponent = decade.exponent + (above ? 1 : 0);
  const Uint128 scaled = Uint128{significand} * decade.multipliers[above ? 1 : 0];
  uint64_t kept =
      static_cast<uint64_t>((scaled + detail::ROUNDING_ADDEND) >> detail::FRACTION_BITS);
  assert(kept >= POWERS_OF_TEN[SHOWN_DIGITS - 1] && kept <= SHOWN_LIMIT);
  const bool fixed = exponent > 0 && exponent < FIXED_FORM_EXPONENT_LIMIT;
  int32_t shown_exponent = exponent;
  if (kept == SHOWN_LIMIT) {
    kept = POWERS_OF_TEN[SHOWN_DIGITS - 1];
    ++shown_exponent;
  }
  return {kept, shown_exponent, fixed};
}

// ---------------------------------------------------------------------------------------------
// Laying out the text, the first character in the lowest byte.

static constexpr uint64_t ZERO_CHARS = 0x3030303030303030u;  // "00000000"
static constexpr uint64_t POINT = '.';
static constexpr uint64_t MINUS = '-';
static constexpr uint32_t DIGIT_BASE = 10;

// The digits of `value` (below 10^8, leading zeros included) as eight characters, the most
// significant in the lowest byte: the value is split into two halves of four digits, each of
// those into two pairs and each pair into two digits, every split of all parts at once by one
// multiply and shift. Dividing by 100 is v * 5243 >> 19 for v below 10^4, by 10
// v * 103 >> 10 for v below 100; no part's product reaches the next part.
static uint64_t eight_digit_chars(uint32_t value) {
  constexpr uint32_t TEN_THOUSAND = 10000;
  constexpr uint64_t HUNDRED = 100;
  constexpr uint64_t TEN = 10;
  constexpr uint64_t BY_HUNDRED = 5243;
  constexpr int32_t BY_HUNDRED_SHIFT = 19;
  constexpr uint64_t BY_TEN = 103;
  constexpr int32_t BY_TEN_SHIFT = 10;
  constexpr uint64_t HALF_MASK = 0x0000007F0000007Fu;
  constexpr uint64_t PAIR_MASK = 0x000F000F000F000Fu;
  constexpr int32_t FOUR_DIGIT_BITS = 4 * BYTE_BITS;
  constexpr int32_t TWO_DIGIT_BITS = 2 * BYTE_BITS;
  const uint64_t halves = uint64_t{value / TEN_THOUSAND} | uint64_t{value % TEN_THOUSAND}
                                                               << FOUR_DIGIT_BITS;
  const uint64_t hundreds = ((halves * BY_HUNDRED) >> BY_HUNDRED_SHIFT) & HALF_MASK;
  const uint64_t pairs = hundreds | (halves - hundreds * HUNDRED) << TWO_DIGIT_BITS;
  const uint64_t tens = ((pairs * BY_TEN) >> BY_TEN_SHIFT) & PAIR_MASK;
  const uint64_t digits = tens | (pairs - tens * TEN) << BYTE_BITS;
  return digits + ZERO_CHARS;
}

// "E-45" to "E+38" as four characters in the lowest bytes, by exponent from -45 on.
static constexpr int32_t LOWEST_SHOWN_EXPONENT = -45;
static constexpr int32_t HIGHEST_SHOWN_EXPONENT = 38;
static constexpr std::array<uint32_t, HIGHEST_SHOWN_EXPONENT - LOWEST_SHOWN_EXPONENT + 1>
    EXPONENT_CHARS = [] {
      std::array<uint32_t, HIGHEST_SHOWN_EXPONENT - LOWEST_SHOWN_EXPONENT + 1> texts{};
      for (int32_t exponent = LOWEST_SHOWN_EXPONENT; exponent <= HIGHEST_SHOWN_EXPONENT;
           ++exponent) {
        const auto magnitude = static_cast<uint32_t>(exponent < 0 ? -exponent : exponent);
        static_assert(EXPONENT_DIGITS == 2);
        const uint32_t sign = exponent < 0 ? '-' : '+';
        const uint32_t text = 'E' | sign << BYTE_BITS |
                              ('0' + magnitude / DIGIT_BASE) << (2 * BYTE_BITS) |
                              ('0' + magnitude % DIGIT_BASE) << (3 * BYTE_BITS);
        texts[static_cast<size_t>(exponent - LOWEST_SHOWN_EXPONENT)] = text;
      }
      return texts;
    }();

// Where the fixed form puts its point, by the count of digits before it (1 to 7): the mask of
// the digit bytes that stay before the point, and the point in the byte after them. The other
// digits move one byte up to make room for it.
namespace {
struct PointPlace {
  uint64_t staying;
  uint64_t point;
};
}  // namespace
static constexpr std::array<PointPlace, FIXED_FORM_EXPONENT_LIMIT> POINT_PLACES = [] {
  std::array<PointPlace, FIXED_FORM_EXPONENT_LIMIT> places{};
  for (int32_t before_point = 1; before_point < FIXED_FORM_EXPONENT_LIMIT; ++before_point) {
    const int32_t bits = BYTE_BITS * before_point;
    places[static_cast<size_t>(before_point)] = {(uint64_t{1} << bits) - 1, POINT << bits};
  }
  return places;
}();

// The text of the shown digits in their form, after a minus sign for a negative value.
[[gnu::always_inline]] static inline RealText lay_out(bool negative, const ShownDigits& shown) {
  // The seven digits in the lowest bytes, then a zero: those of ten times the digits, which
  // stay below 10^8, so that the zero that pads the fixed form's fraction comes with them.
  const uint64_t digits = eight_digit_chars(static_cast<uint32_t>(shown.digits * DIGIT_BASE));
  Uint128 chars = 0;
  int32_t length = 0;
  if (shown.fixed) {
    // The digits before the point, the point, the other digits and zeros up to six after
    // the point. A carry of the second rounding adds a digit before the point only from
    // 9999999.5 up, and the single-precision values below 10^7 end at 9999999: the text keeps
    // at most seven digits before the point and fits the field.
    const int32_t before_point = shown.exponent;
    assert(before_point > 0 && before_point < FIXED_FORM_EXPONENT_LIMIT);
    const PointPlace& place = POINT_PLACES[static_cast<size_t>(before_point)];
    const uint64_t staying = digits & place.staying;
    const uint64_t first = staying | place.point | (digits ^ staying) << BYTE_BITS;
    chars = Uint128{ZERO_CHARS} << detail::UINT128_HALF_BITS | first;
    length = before_point + 1 + FRACTION_DIGITS;
  } else {
    // d.dddddd and the exponent; the zero after the digits moves out of the word.
    const int32_t shown_exponent = shown.exponent - 1;
    assert(shown_exponent >= LOWEST_SHOWN_EXPONENT && shown_exponent <= HIGHEST_SHOWN_EXPONENT);
    constexpr uint64_t FIRST_DIGIT = 0xFF;
    const uint64_t first =
        (digits & FIRST_DIGIT) | POINT << BYTE_BITS | (digits & ~FIRST_DIGIT) << BYTE_BITS;
    const uint32_t exponent_chars =
        EXPONENT_CHARS[static_cast<size_t>(shown_exponent - LOWEST_SHOWN_EXPONENT)];
    chars = Uint128{exponent_chars} << detail::UINT128_HALF_BITS | first;
    length = 2 + FRACTION_DIGITS + 2 + EXPONENT_DIGITS;
  }
  if (negative) {
    chars = chars << BYTE_BITS | MINUS;
    ++length;
  }
  RealText text;
  text.chars = chars;
  text.length = length;
  return text;
}

// Raises the invalid-operation exception as widening a signalling NaN to double does. Out of
// line, so that its stores stay out of the formatter's frame.
[[gnu::noinline, gnu::cold]] static void widen_signalling_nan(float value) {
  volatile float source = value;
  volatile double widened = source;
  static_cast<void>(widened);
}

// The special texts padded with periods, by kind.
static constexpr std::array<TextChars, 4> NON_FINITE_CHARS = [] {
  std::array<TextChars, 4> forms{};
  for (const NonFiniteKind kind : {NonFiniteKind::INFINITE, NonFiniteKind::INDEFINITE,
                                   NonFiniteKind::QUIET_NAN, NonFiniteKind::SIGNALLING_NAN}) {
    const std::string_view special = special_text(kind);
    for (int32_t index = 0; index < NON_FINITE_LENGTH; ++index) {
      const uint64_t c = index < static_cast<int32_t>(special.size())
                             ? static_cast<uint8_t>(special[static_cast<size_t>(index)])
                             : uint64_t{'.'};
      forms[static_cast<size_t>(kind)] |= TextChars{c} << (BYTE_BITS * index);
    }
  }
  return forms;
}();

// The special text of a non-finite value, padded with periods.
static RealText non_finite_form(float value, NonFiniteKind kind) {
  if (kind == NonFiniteKind::SIGNALLING_NAN) {
    widen_signalling_nan(value);
  }
  RealText text;
  text.chars = NON_FINITE_CHARS[static_cast<size_t>(kind)];
  text.length = NON_FINITE_LENGTH;
  return text;
}

// The decade index of a normal value with exponent field f: its magnitude f - 126 less the
// table's least magnitude.
static constexpr size_t NORMAL_DECADE_OFFSET =
    SIGNIFICAND_BITS - FLOAT_EXPONENT_OFFSET - detail::DECADE_MIN_MAGNITUDE;
static_assert(SIGNIFICAND_BITS - FLOAT_EXPONENT_OFFSET - detail::DECADE_MIN_MAGNITUDE > 0);

// Either zero shows seven zeros in the exponent form, without sign.
static constexpr ShownDigits ZERO_DIGITS = {0, 1, false};

RealText format_real(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  const bool negative = (bits >> FLOAT_SIGN_SHIFT) != 0;
  const uint32_t field = (bits >> FLOAT_FRACTION_BITS) & FLOAT_EXPONENT_FIELD_MASK;
  const uint32_t fraction = bits & FLOAT_FRACTION_MASK;
  // A normal value is (2^23 + fraction) * 2^(field - 150), of binary magnitude field - 126.
  uint32_t significand = fraction | LEADING_BIT;
  size_t decade_index = size_t{field} + NORMAL_DECADE_OFFSET;
  // Fields 0 and 255 in one unsigned test: 0 - 1 wraps to the largest value.
  if (field - 1 >= FLOAT_EXPONENT_FIELD_MASK - 1) {
    if (field == FLOAT_EXPONENT_FIELD_MASK) {
      return non_finite_form(value, classify_non_finite(negative, fraction, FLOAT_QUIET_BIT));
    }
    if (fraction == 0) {
      return lay_out(false, ZERO_DIGITS);
    }
    // A subnormal value fraction * 2^-149, normalized.
    const int32_t shift = std::countl_zero(fraction) - (32 - SIGNIFICAND_BITS);
    significand = fraction << shift;
    const int32_t magnitude = 1 - FLOAT_EXPONENT_OFFSET + SIGNIFICAND_BITS - shift;
    decade_index = static_cast<size_t>(magnitude - detail::DECADE_MIN_MAGNITUDE);
  }
  return lay_out(negative, round_to_shown(significand, decade_index));
}

}  // namespace listio
