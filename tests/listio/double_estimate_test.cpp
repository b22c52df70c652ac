#include "listio/double_estimate.h"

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
using test_support::convert;
using test_support::convert_exactly_copy;
using test_support::expect_same;
using test_support::near_tie_text;
using test_support::SAMPLE_SCALE;

// ---------------------------------------------------------------------------------------------
// The binary64 result told from an estimate.

// A digit value N (below 2^64, not 0) and a decimal exponent E.
struct DecimalProduct {
  uint64_t integer;
  int64_t exponent;
};

std::string text_of(const DecimalProduct& product) {
  return std::to_string(product.integer) + "e" + std::to_string(product.exponent);
}

// The bits of the binary64 value that the exact path gives for N * 10^E, with N's trailing zeros
// dropped first, as the conversion drops them.
uint64_t exact_double_bits(DecimalProduct product) {
  while (product.integer % 10 == 0) {
    product.integer /= 10;
    ++product.exponent;
  }
  return bits_of(convert_exactly(product.integer, product.exponent).value);
}

uint64_t multiply_modulo(uint64_t a, uint64_t b, uint64_t modulus) {
  return static_cast<uint64_t>(Uint128{a} * b % modulus);
}

// Bits below the 53 that the cut to binary64 keeps of an 80-bit significand, and the two points
// among them where the cut changes: above half it goes up, but not at exactly three quarters.
constexpr int32_t DROPPED_BITS = 27;
constexpr uint64_t HALF_POINT = uint64_t{1} << (DROPPED_BITS - 1);
constexpr uint64_t THREE_QUARTER_POINT = HALF_POINT + HALF_POINT / 2;

// N * 10^E = m * 2^E exactly, where m is an 80-bit significand whose 27 dropped bits are `point`
// plus `offset`: m = kept * 2^27 + point + offset, kept of 53 bits chosen so that 5^E divides m.
// For E from 7 to 22: 5^E lies above 2^16, so that N = m / 5^E is below 2^64, and below 2^52, so
// that a kept of 53 bits exists.
DecimalProduct product_at_cut_point(std::mt19937_64& random, int32_t exponent, uint64_t point,
                                    int64_t offset) {
  uint64_t five_power = 1;
  for (int32_t i = 0; i < exponent; ++i) {
    five_power *= 5;
  }
  // kept * 2^27 = -(point + offset) modulo 5^E; 2^-1 modulo 5^E is (5^E + 1) / 2.
  const uint64_t half = (five_power + 1) / 2;
  uint64_t inverse = 1;
  for (int32_t i = 0; i < DROPPED_BITS; ++i) {
    inverse = multiply_modulo(inverse, half, five_power);
  }
  const uint64_t dropped = point + static_cast<uint64_t>(offset);
  const uint64_t wanted =
      multiply_modulo((five_power - dropped % five_power) % five_power, inverse, five_power);
  const uint64_t lowest = (uint64_t{1} << 52) + random() % (uint64_t{1} << 51);
  const uint64_t kept = lowest + (wanted + five_power - lowest % five_power) % five_power;
  const Uint128 m = (Uint128{kept} << DROPPED_BITS) + dropped;
  EXPECT_EQ(static_cast<uint64_t>(m % five_power), 0u);
  EXPECT_EQ(static_cast<uint64_t>((m / five_power) >> detail::UINT128_HALF_BITS), 0u);
  return {static_cast<uint64_t>(m / five_power), exponent};
}

// Wherever the estimate tells the binary64 result, it is the exact path's; next to the points
// where the cut changes it declines. The products: random digit values at every exponent of
// the tables; texts near binary32 ties; values exactly at the half and the three quarters of a
// binary64 unit, where only the exact path can tell (m * 2^-j with m of 55 bits ending in 10 or
// 11 in binary, and 80-bit values whose dropped bits are those points); and 80-bit values at
// offsets from those points, inside, at and beyond the margin.
// One loop per kind of input, its complexity count raised by the branches of the ASSERT macros.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(EstimateDoubleBits, GivesTheExactPathsResultOrDeclinesNearTheCutPoints) {
  std::mt19937_64 random(20261219);
  std::vector<DecimalProduct> anywhere;
  for (int64_t exponent = DOUBLE_POWERS_FIRST; exponent <= DOUBLE_POWERS_LAST; ++exponent) {
    for (int32_t i = 0; i < 100 * SAMPLE_SCALE; ++i) {
      const uint64_t integer = random() >> (random() % 64);
      anywhere.push_back({integer == 0 ? 1 : integer, exponent});
    }
  }
  for (int32_t i = 0; i < 2000 * SAMPLE_SCALE; ++i) {
    const auto below_tie = std::bit_cast<float>(static_cast<uint32_t>(random() % 0x7F7FFFFE) + 1);
    const std::string text = near_tie_text(below_tie, random);
    const size_t letter = text.find('e');
    anywhere.push_back({std::stoull(text.substr(0, letter)), std::stoll(text.substr(letter + 1))});
  }
  std::vector<DecimalProduct> at_points;
  std::vector<DecimalProduct> near_points;
  constexpr std::array<int64_t, 12> OFFSETS = {-1000, -300, -257, -256, -41, -1,
                                               1,     41,   256,  257,  300, 1000};
  for (int32_t i = 0; i < 200 * SAMPLE_SCALE; ++i) {
    const uint64_t point = i % 2 == 0 ? HALF_POINT : THREE_QUARTER_POINT;
    // m * 2^-j: 55 bits, the last two 10 or 11, so that m * 5^j stays below 2^64.
    const int32_t j = 1 + i % 3;
    const uint64_t m =
        ((uint64_t{1} << 52) + random() % (uint64_t{1} << 52)) << 2 | (point == HALF_POINT ? 2 : 3);
    uint64_t scaled = m;
    for (int32_t k = 0; k < j; ++k) {
      scaled *= 5;
    }
    at_points.push_back({scaled, -j});
    const auto exponent = static_cast<int32_t>(7 + random() % 16);
    at_points.push_back(product_at_cut_point(random, exponent, point, 0));
    near_points.push_back(product_at_cut_point(
        random, exponent, point, OFFSETS[static_cast<size_t>(random() % OFFSETS.size())]));
  }
  const auto expect_told_right = [](const DecimalProduct& product) {
    uint64_t bits = 0;
    if (estimate_double_bits(product.integer, product.exponent, bits)) {
      ASSERT_EQ(bits, exact_double_bits(product)) << text_of(product);
    }
    ASSERT_NO_FATAL_FAILURE(expect_same(convert(text_of(product)),
                                        convert_exactly_copy(text_of(product)), text_of(product),
                                        "estimate"));
  };
  for (const auto* products : {&anywhere, &at_points, &near_points}) {
    for (const DecimalProduct& product : *products) {
      ASSERT_NO_FATAL_FAILURE(expect_told_right(product));
    }
  }
  for (const DecimalProduct& product : at_points) {
    uint64_t bits = 0;
    EXPECT_FALSE(estimate_double_bits(product.integer, product.exponent, bits)) << text_of(product);
  }
}

// Digit values from 2^64 to 10^24, of which the exact path scales only the top 64 bits unless the
// exponent is 0: binary32 ties and their neighbours written with 20 to 24 significant digits and
// an exponent, and integers just above the half of a binary64 unit next to a binary32 tie, which
// the exact path rounds up only because of the bits below their top 64.

}  // namespace
}  // namespace listio
