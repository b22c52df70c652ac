#include "listio/power_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listio/double_estimate.h"
#include "listio/exact_conversion.h"
#include "listio/extended_real.h"
#include "listio/number_reader.h"
#include "listio/power_tables.h"
#include "listio/real_convert.h"
#include "runtime/message_table.h"
#include "tests/support/conversion_test_helpers.h"

namespace listio {
namespace {

using test_support::bits_of;

// ---------------------------------------------------------------------------------------------
// The power tables, recomputed with exact integer arithmetic.

// A nonnegative integer in 32-bit limbs, lowest first.
constexpr int32_t LIMB_BITS = 32;

class BigInteger {
 public:
  explicit BigInteger(uint32_t value) : limbs_{value} {}

  static BigInteger power_of_two(int32_t exponent) {
    BigInteger result(0);
    result.limbs_.assign(static_cast<size_t>(exponent / LIMB_BITS + 1), 0);
    result.limbs_.back() = uint32_t{1} << (exponent % LIMB_BITS);
    return result;
  }

  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> LIMB_BITS;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry));
    }
  }

  void double_it() { multiply(2); }

  int32_t bit_length() const {
    trim();
    const uint32_t top = limbs_.back();
    return static_cast<int32_t>(LIMB_BITS * (limbs_.size() - 1)) +
           static_cast<int32_t>(std::bit_width(top));
  }

  bool bit(int32_t n) const {
    const auto index = static_cast<size_t>(n / LIMB_BITS);
    return index < limbs_.size() && ((limbs_[index] >> (n % LIMB_BITS)) & 1) != 0;
  }

  bool any_bit_below(int32_t n) const {
    for (int32_t i = 0; i < n; ++i) {
      if (bit(i)) {
        return true;
      }
    }
    return false;
  }

  friend bool operator>=(const BigInteger& a, const BigInteger& b) {
    a.trim();
    b.trim();
    if (a.limbs_.size() != b.limbs_.size()) {
      return a.limbs_.size() > b.limbs_.size();
    }
    for (size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) {
        return a.limbs_[i] > b.limbs_[i];
      }
    }
    return true;
  }

  void subtract(const BigInteger& other) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      const int64_t difference =
          int64_t{limbs_[i]} - (i < other.limbs_.size() ? int64_t{other.limbs_[i]} : 0) - borrow;
      borrow = difference < 0 ? 1 : 0;
      limbs_[i] = static_cast<uint32_t>(difference + (borrow << LIMB_BITS));
    }
  }

  bool is_zero() const {
    trim();
    return limbs_.size() == 1 && limbs_[0] == 0;
  }

 private:
  void trim() const {
    while (limbs_.size() > 1 && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }

  mutable std::vector<uint32_t> limbs_;
};

BigInteger power_of_ten(int32_t exponent) {
  BigInteger value(1);
  for (int32_t i = 0; i < exponent; ++i) {
    value.multiply(10);
  }
  return value;
}

// A power of ten rounded to `bits` significant bits: the significand, leading bit included,
// and the power of two of its leading bit.
struct RoundedPower {
  Uint128 significand;
  int32_t exponent;
};

// The top `bits` bits of 10^n (n >= 0), cut, and whether the rest rounds them up.
RoundedPower cut_positive_power(const BigInteger& power, int32_t n, int32_t bits, bool ties_allowed,
                                bool& round_up) {
  const int32_t length = power.bit_length();
  Uint128 significand = 0;
  const int32_t shift = length - bits;  // the lowest kept bit
  for (int32_t i = bits - 1; i >= 0; --i) {
    significand = significand << 1 | (i + shift >= 0 && power.bit(i + shift) ? 1 : 0);
  }
  if (shift > 0) {
    const bool half = power.bit(shift - 1);
    const bool more = power.any_bit_below(shift - 1);
    const bool tie = half && !more;
    EXPECT_TRUE(!tie || ties_allowed) << "10^" << n << " is a tie";
    round_up = half && (more || (significand & 1) != 0);  // a tie goes to even
  }
  return {significand, length - 1};
}

// The top `bits` bits of 10^-n by long division, and whether the next bit rounds them up.
RoundedPower cut_negative_power(const BigInteger& power, int32_t bits, bool& round_up) {
  const int32_t length = power.bit_length();
  BigInteger remainder = BigInteger::power_of_two(length - 1);
  Uint128 quotient = 0;
  for (int32_t i = 0; i <= bits; ++i) {
    remainder.double_it();
    quotient <<= 1;
    if (remainder >= power) {
      remainder.subtract(power);
      quotient |= 1;
    }
  }
  EXPECT_FALSE(remainder.is_zero());
  EXPECT_EQ(static_cast<uint64_t>(quotient >> bits), 1u);
  round_up = (quotient & 1) != 0;
  return {quotient >> 1, -length};
}

// 10^n (10^-n when `negative`) rounded to the nearest value with `bits` significant bits, a tie
// to even. A positive power is cut from its exact value; a negative one is `bits` + 1 bits of
// 2^(L + bits) / 10^n by long division, L being the bit length of 10^n, whose remainder is
// never 0. A tie fails the test unless `ties_allowed`.
RoundedPower nearest_power(int32_t n, int32_t bits, bool negative, bool ties_allowed) {
  const BigInteger power = power_of_ten(n);
  bool round_up = false;
  RoundedPower rounded = negative ? cut_negative_power(power, bits, round_up)
                                  : cut_positive_power(power, n, bits, ties_allowed, round_up);
  if (round_up) {
    ++rounded.significand;
    if (rounded.significand >> bits != 0) {  // rounding reached the next power of two
      rounded.significand >>= 1;
      ++rounded.exponent;
    }
  }
  return rounded;
}

ExtendedReal nearest_extended(int32_t n, bool negative) {
  const RoundedPower power = nearest_power(n, EXTENDED_SIGNIFICAND_BITS, negative, false);
  return {static_cast<uint64_t>(power.significand >> detail::SIGNIFICAND_WORD_BITS),
          static_cast<uint16_t>(power.significand),
          static_cast<uint16_t>(EXTENDED_EXPONENT_BIAS + power.exponent)};
}

uint64_t nearest_double_bits(int32_t k) {
  // 10^23 lies halfway between two binary64 values.
  const RoundedPower power = nearest_power(k < 0 ? -k : k, DOUBLE_FRACTION_BITS + 1, k < 0, true);
  const auto fraction = static_cast<uint64_t>(power.significand) & DOUBLE_FRACTION_MASK;
  return static_cast<uint64_t>(power.exponent + DOUBLE_EXPONENT_BIAS) << DOUBLE_FRACTION_BITS |
         fraction;
}

TEST(PowerTables, EveryEntryIsTheNearest80BitValue) {
  for (int32_t i = 0; i < POWER_TABLE_SIZE; ++i) {
    const int32_t k = i / POWERS_PER_OCTAL_DIGIT;
    const int32_t d = i % POWERS_PER_OCTAL_DIGIT + 1;
    const int32_t n = d << (3 * k);
    SCOPED_TRACE(n);
    const ExtendedReal positive = nearest_extended(n, false);
    EXPECT_EQ(POSITIVE_POWERS[static_cast<size_t>(i)], positive)
        << std::hex << positive.high << " " << positive.low << std::dec << " " << positive.exponent;
    const ExtendedReal negative = nearest_extended(n, true);
    EXPECT_EQ(NEGATIVE_POWERS[static_cast<size_t>(i)], negative)
        << std::hex << negative.high << " " << negative.low << std::dec << " " << negative.exponent;
  }
}

TEST(PowerTables, EveryExactEntryIsItsPowerOfTen) {
  for (int32_t k = 0; k <= MAX_DIGITS_IN_64_BITS; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::to_string(POWERS_OF_TEN[static_cast<size_t>(k)]),
              "1" + std::string(static_cast<size_t>(k), '0'));
  }
  // The next power is beyond 64 bits.
  EXPECT_FALSE(BigInteger::power_of_two(64) >= power_of_ten(MAX_DIGITS_IN_64_BITS + 1));
}

TEST(PowerTables, EveryBinary64EntryIsTheNearestBinary64Value) {
  for (int32_t k = DOUBLE_POWERS_FIRST; k <= DOUBLE_POWERS_LAST; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(bits_of(DOUBLE_POWERS[static_cast<size_t>(k - DOUBLE_POWERS_FIRST)]),
              nearest_double_bits(k));
  }
}

// 10^k cut (rounded down) to a 128-bit significand whose bit 127 is set, with the power of two
// of its leading bit. A positive power is read off its exact value; a negative one is 128 bits of
// 2^(L - 1 + 128) / 10^-k by long division, L being the bit length of 10^-k.
WidePower cut_wide_power(int32_t k) {
  constexpr int32_t BITS = 128;
  const BigInteger power = power_of_ten(k < 0 ? -k : k);
  const int32_t length = power.bit_length();
  Uint128 significand = 0;
  int32_t exponent = 0;
  if (k >= 0) {
    for (int32_t i = BITS - 1; i >= 0; --i) {
      const int32_t bit = i - (BITS - length);
      significand = significand << 1 | (bit >= 0 && power.bit(bit) ? 1 : 0);
    }
    exponent = length - 1;
  } else {
    BigInteger remainder = BigInteger::power_of_two(length - 1);
    for (int32_t i = 0; i < BITS; ++i) {
      remainder.double_it();
      significand <<= 1;
      if (remainder >= power) {
        remainder.subtract(power);
        significand |= 1;
      }
    }
    exponent = -length;
  }
  return {static_cast<uint64_t>(significand >> detail::UINT128_HALF_BITS),
          static_cast<uint64_t>(significand), exponent};
}

TEST(PowerTables, EveryWideEntryIsItsPowerCutTo128Bits) {
  for (int32_t k = DOUBLE_POWERS_FIRST; k <= DOUBLE_POWERS_LAST; ++k) {
    SCOPED_TRACE(k);
    const WidePower expected = cut_wide_power(k);
    const WidePower& entry = WIDE_POWERS[static_cast<size_t>(k - DOUBLE_POWERS_FIRST)];
    EXPECT_EQ(entry.high, expected.high);
    EXPECT_EQ(entry.low, expected.low);
    EXPECT_EQ(entry.exponent, expected.exponent);
  }
}

}  // namespace
}  // namespace listio
