#include "listio/extended_real.h"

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

using test_support::BIAS;
using test_support::bits_of;
using test_support::extended_text;
using test_support::integer_of;
using test_support::LEADING;
using test_support::SAMPLE_SCALE;

// ---------------------------------------------------------------------------------------------
// Digits to the extended format.

struct DigitsCase {
  std::vector<uint8_t> digits;
  ExtendedReal expected;
};

TEST(DigitsToExtended, GivesTheIntegerExactlyNormalized) {
  const DigitsCase cases[] = {
      {{1}, {LEADING, 0, BIAS}},
      {{1, 0}, {0xA000000000000000, 0, BIAS + 3}},
      {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {0x8AC7230489E7FFFF, 0, 16446}},
      {{1, 8, 4, 4, 6, 7, 4, 4, 0, 7, 3, 7, 0, 9, 5, 5, 1, 6, 1, 5}, {UINT64_MAX, 0, 16446}},
      {{1, 8, 4, 4, 6, 7, 4, 4, 0, 7, 3, 7, 0, 9, 5, 5, 1, 6, 1, 6}, {LEADING, 0, 16447}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
       {0xAB54A98CEB1F0AD2, 0, 16446}},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       {0xD8D726B7177A8000, 0x0400, 16452}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4},
       {0xD124D8F8850364B5, 0x7F90, 16459}},
      // 10^24 - 1, and 10^24 written with a last digit of 10: all 80 bits in use.
      {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
       {0xD3C21BCECCEDA0FF, 0xFFFF, 16462}},
      {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10},
       {0xD3C21BCECCEDA100, 0, 16462}},
      {{1, 0}, {0xA000000000000000, 0, 16386}},
      {{}, {}},
      {{0, 0}, {}},
  };
  for (const DigitsCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.digits));
    const ExtendedReal result = digits_to_extended(integer_of(c.digits));
    EXPECT_EQ(result.high, c.expected.high) << std::hex << result.high;
    EXPECT_EQ(result.low, c.expected.low) << std::hex << result.low;
    EXPECT_EQ(result.exponent, c.expected.exponent);
  }
}

// ---------------------------------------------------------------------------------------------
// The product of two extended values.

struct MultiplyCase {
  std::string_view name;
  ExtendedReal x;
  ExtendedReal y;
  ExtendedReal expected;
};

void PrintTo(const MultiplyCase& c, std::ostream* out) {
  *out << c.name;
}

class MultiplyExtendedCase : public testing::TestWithParam<MultiplyCase> {};

TEST_P(MultiplyExtendedCase, FormsTheTruncatedProduct) {
  const MultiplyCase& c = GetParam();
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "y * x" : "x * y");
    const ExtendedReal result = swapped ? multiply_extended(c.y, c.x) : multiply_extended(c.x, c.y);
    EXPECT_EQ(result.high, c.expected.high) << std::hex << result.high;
    EXPECT_EQ(result.low, c.expected.low) << std::hex << result.low;
    EXPECT_EQ(result.exponent, c.expected.exponent);
  }
}

constexpr uint64_t ALL_ONES = UINT64_MAX;
constexpr uint16_t ALL_ONES_WORD = 0xFFFF;

const MultiplyCase MULTIPLY_CASES[] = {
    // 10 * 10: every word pair is formed and the product is exact.
    {"TenTimesTen",
     {0xA000000000000000, 0, BIAS + 3},
     {0xA000000000000000, 0, BIAS + 3},
     {0xC800000000000000, 0, BIAS + 6}},
    // 1.5 * 1.5 = 2.25 has its leading bit at bit 95 of the accumulator; 1 * 1 at bit 94,
    // shifted up by one with the exponent reduced.
    {"LeadingBitAt95",
     {0xC000000000000000, 0, BIAS},
     {0xC000000000000000, 0, BIAS},
     {0x9000000000000000, 0, BIAS + 1}},
    {"LeadingBitAt94", {LEADING, 0, BIAS}, {LEADING, 0, BIAS}, {LEADING, 0, BIAS}},
    // Words x4 = y4 = 0xFFFF, x0 = y0 = 0x4000, the rest zero. Formed: x4 * y4 = 0xFFFE0001 at
    // word 4 and x4 * y0 + x0 * y4 = 0x7FFF8000 at word 0; the accumulator is
    // 0xFFFE0001_00000000_7FFF8000. Its low 16 bits are exactly 0x8000, which is not rounded
    // up, although the unformed pair x0 * y0 = 0x10000000 puts the full product above the
    // half.
    {"ExactHalfAfterTruncationIsCut",
     {0xFFFF000000000000, 0x4000, BIAS},
     {0xFFFF000000000000, 0x4000, BIAS},
     {0xFFFE000100000000, 0x7FFF, BIAS + 1}},
    // x0 = 0x7FFF, y0 = 0: the words below are 0xFFFF * 0x7FFF = 0x7FFE8001, so the
    // accumulator 0xFFFE0001_00000000_7FFE8001 ends in 0x8001 and is rounded up.
    {"AboveHalfIsRoundedUp",
     {0xFFFF000000000000, 0x7FFF, BIAS},
     {0xFFFF000000000000, 0, BIAS},
     {0xFFFE000100000000, 0x7FFF, BIAS + 1}},
    // (2^80 - 2) * (2^79 + 1): the pairs with y4 = 0x8000 give (2^80 - 2) * 2^15 and
    // x4 * y0 = 0xFFFF is added at word 0; the pairs x1..x3 * y0 are not formed. The
    // accumulator 2^95 - 1 is shifted to 2^96 - 2, whose low 16 bits 0xFFFE round up with a
    // carry out of bit 95: the significand becomes 2^79 and the exponent grows back.
    {"RoundingCarriesOutOfBit95",
     {ALL_ONES, 0xFFFE, BIAS},
     {LEADING, 1, BIAS},
     {LEADING, 0, BIAS + 1}},
    // All ones times all ones: row r holds 5 - r products 0xFFFE0001, several of which carry
    // into word r + 2, and the ten unformed products are missing: the accumulator is
    // 0xFFFFFFFF_FFFFFFFF_FFFA0005 where the full product has 0xFFFFFFFF_FFFFFFFF_FFFE0000.
    {"UnformedPairsAreMissing",
     {ALL_ONES, ALL_ONES_WORD, BIAS},
     {ALL_ONES, ALL_ONES_WORD, BIAS},
     {ALL_ONES, 0xFFFA, BIAS + 1}},
    // Range: infinite factors, an exponent sum above 49149 or a result exponent of 0x7FFF
    // give infinity; a sum of at most 16319 gives zero.
    {"InfiniteFactor", EXTENDED_INFINITY, {LEADING, 0, 1}, EXTENDED_INFINITY},
    {"InfiniteTimesZero", EXTENDED_INFINITY, {}, EXTENDED_INFINITY},
    {"SumAbove49149", {LEADING, 0, 0x7FFE}, {LEADING, 0, 16384}, EXTENDED_INFINITY},
    {"ResultExponentReaches7FFF", {LEADING, 0, 0x7FFE}, {LEADING, 0, BIAS + 1}, EXTENDED_INFINITY},
    {"LargestFiniteResult", {LEADING, 0, 0x7FFE}, {LEADING, 0, BIAS}, {LEADING, 0, 0x7FFE}},
    {"SumAtMost16319", {LEADING, 0, 16000}, {LEADING, 0, 319}, {}},
    {"ZeroFactor", {}, {LEADING, 0, BIAS}, {}},
    // A zero significand under a nonzero exponent field: the accumulator never finds a leading
    // bit, and the product is zero.
    {"UnnormalizedZeroFactor", {0, 0, BIAS + 100}, {LEADING, 0, BIAS}, {}},
    // Below the normal range the product is shifted into subnormal form with a sticky bit:
    // 2^-16382 * 2^-1 is 2^-16383, the significand 2^78 with exponent field 0.
    {"SubnormalResult", {LEADING, 0, 1}, {LEADING, 0, BIAS - 1}, {uint64_t{1} << 62, 0, 0}},
    // (2^79 + 2^19 + 1) * 2^15 shifted right by 19 leaves 0x8000 in the low 16 bits and loses
    // the bit 2^15, which is kept as bit 0: above the half, rounded up.
    {"SubnormalResultKeepsALostBit",
     {LEADING | 0x8, 1, 1},
     {LEADING, 0, BIAS - 20},
     {uint64_t{1} << 43, 1, 0}},
    {"SubnormalResultWithoutALostBit",
     {LEADING | 0x8, 0, 1},
     {LEADING, 0, BIAS - 20},
     {uint64_t{1} << 43, 0, 0}},
    // A subnormal factor counts with exponent field 1: 2^-16383 * 2 = 2^-16382.
    {"SubnormalFactor", {uint64_t{1} << 62, 0, 0}, {LEADING, 0, BIAS + 1}, {LEADING, 0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Table, MultiplyExtendedCase, testing::ValuesIn(MULTIPLY_CASES),
                         [](const testing::TestParamInfo<MultiplyCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The product written out plainly: the five 16-bit words of each significand, word 0 the
// lowest; the pairs (a, b) with a + b >= 4 multiplied one by one and added at word a + b - 4 of
// a 96-bit accumulator, the pairs below never formed; then shifted one bit at a time to bit 95,
// or into subnormal form with a sticky bit, and rounded up when the 16 bits below the result
// are above 0x8000.
constexpr int32_t WORDS = 5;
constexpr int32_t ACCUMULATOR_WORDS = 6;

std::array<uint32_t, WORDS> words_of(const ExtendedReal& x) {
  return {x.low, static_cast<uint32_t>(x.high & 0xFFFF),
          static_cast<uint32_t>(x.high >> 16 & 0xFFFF),
          static_cast<uint32_t>(x.high >> 32 & 0xFFFF), static_cast<uint32_t>(x.high >> 48)};
}

Uint128 schoolbook_accumulator(const ExtendedReal& x, const ExtendedReal& y) {
  const std::array<uint32_t, WORDS> xw = words_of(x);
  const std::array<uint32_t, WORDS> yw = words_of(y);
  // Column sums, each below 5 * 2^32, then the carries word by word.
  std::array<uint64_t, ACCUMULATOR_WORDS> columns{};
  for (int32_t a = 0; a < WORDS; ++a) {
    for (int32_t b = 0; b < WORDS; ++b) {
      if (a + b >= WORDS - 1) {
        const uint64_t product = uint64_t{xw[static_cast<size_t>(a)]} * yw[static_cast<size_t>(b)];
        const auto place = static_cast<size_t>(a + b - (WORDS - 1));
        columns[place] += product & 0xFFFF;
        columns[place + 1] += product >> 16;
      }
    }
  }
  Uint128 accumulator = 0;
  uint64_t carry = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const uint64_t column = columns[i] + carry;
    accumulator |= Uint128{column & 0xFFFF} << (16 * i);
    carry = column >> 16;
  }
  EXPECT_EQ(carry, 0u);
  return accumulator;
}

ExtendedReal schoolbook_multiply(const ExtendedReal& x, const ExtendedReal& y) {
  constexpr int32_t INFINITE_FIELD = 0x7FFF;
  if (x.exponent == INFINITE_FIELD || y.exponent == INFINITE_FIELD) {
    return EXTENDED_INFINITY;
  }
  const auto is_zero = [](const ExtendedReal& v) {
    return v.exponent == 0 && v.high == 0 && v.low == 0;
  };
  int32_t sum = x.exponent + y.exponent;
  if (sum > 3 * BIAS) {
    return EXTENDED_INFINITY;
  }
  if (sum <= BIAS - 64 || is_zero(x) || is_zero(y)) {
    return {};
  }
  // A subnormal factor counts with the exponent field 1.
  sum += (x.exponent == 0 ? 1 : 0) + (y.exponent == 0 ? 1 : 0);
  Uint128 accumulator = schoolbook_accumulator(x, y);
  const Uint128 bit_95 = Uint128{1} << 95;
  int32_t exponent = sum - (BIAS - 1);
  while (exponent > 0 && accumulator != 0 && (accumulator & bit_95) == 0) {
    accumulator <<= 1;
    --exponent;
  }
  if (accumulator == 0) {
    exponent = 0;
  }
  if (exponent <= 0) {
    for (int32_t shift = 1 - exponent; shift > 0; --shift) {
      accumulator = accumulator >> 1 | (accumulator & 1);  // a lost bit stays as bit 0
    }
    exponent = 0;
  }
  Uint128 significand = accumulator >> 16;
  if ((accumulator & 0xFFFF) > 0x8000) {
    ++significand;
  }
  if (significand >> 80 != 0) {
    significand >>= 1;
    ++exponent;
  }
  if (exponent >= INFINITE_FIELD) {
    return EXTENDED_INFINITY;
  }
  return {static_cast<uint64_t>(significand >> 16), static_cast<uint16_t>(significand),
          static_cast<uint16_t>(exponent)};
}

// Compares the product with the schoolbook product; false after the first few reported
// mismatches.
bool products_match(const ExtendedReal& x, const ExtendedReal& y, int32_t& reported) {
  const ExtendedReal expected = schoolbook_multiply(x, y);
  const ExtendedReal product = multiply_extended(x, y);
  if (product == expected) {
    return true;
  }
  if (reported++ < 10) {
    ADD_FAILURE() << extended_text(x) << " * " << extended_text(y) << ": multiply_extended "
                  << extended_text(product) << ", schoolbook " << extended_text(expected);
  }
  return false;
}

TEST(MultiplyExtended, AgreesWithTheSchoolbookProductOnRandomPairs) {
  std::mt19937_64 random(987654321);
  const auto uniform = [&random](int32_t low, int32_t high) {
    return low + static_cast<int32_t>(random() % static_cast<uint64_t>(high - low + 1));
  };
  const auto random_factor = [&](bool normalized, int32_t low_exponent, int32_t high_exponent) {
    ExtendedReal factor{random(), static_cast<uint16_t>(random()),
                        static_cast<uint16_t>(uniform(low_exponent, high_exponent))};
    if (normalized) {
      factor.high |= LEADING;
    } else {
      // Leading zeros of any length, and now and then a run of ones or zeros in the words.
      const int32_t zeros = uniform(0, 79);
      const Uint128 significand = detail::significand_of(factor) >> zeros;
      factor.high = static_cast<uint64_t>(significand >> 16);
      factor.low = static_cast<uint16_t>(significand);
    }
    if (uniform(0, 7) == 0) {
      factor.high |= 0x0000FFFFFFFF0000;
    }
    if (uniform(0, 7) == 0) {
      factor.low = uniform(0, 1) != 0 ? 0xFFFF : 0;
    }
    return factor;
  };
  const int32_t count = 30'000 * SAMPLE_SCALE;
  int32_t reported = 0;
  int32_t mismatches = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Normalized factors in the middle of the range: the fast path.
    const ExtendedReal x = random_factor(true, BIAS - 3000, BIAS + 3000);
    const ExtendedReal y = random_factor(true, BIAS - 3000, BIAS + 3000);
    // Factors with leading zeros, and exponents over the whole range: the general path.
    const ExtendedReal u = random_factor(false, BIAS - 3000, BIAS + 3000);
    const ExtendedReal v = random_factor(false, 0, 0x7FFF);
    const ExtendedReal w = random_factor(true, 0, 0x7FFF);
    for (const auto& [a, b] :
         {std::pair{x, y}, std::pair{x, u}, std::pair{u, v}, std::pair{w, v}, std::pair{w, x}}) {
      mismatches += products_match(a, b, reported) && products_match(b, a, reported) ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << 5 * count << " pairs";
}

TEST(MultiplyExtended, AgreesWithTheSchoolbookProductOnEdgePatterns) {
  const uint64_t highs[] = {0,
                            1,
                            LEADING,
                            LEADING | 1,
                            ALL_ONES,
                            ALL_ONES - 1,
                            0xFFFF000000000000,
                            0x8000800080008000,
                            0x7FFF7FFF7FFF7FFF,
                            0xFFFFFFFF00000000,
                            0x00000000FFFFFFFF,
                            0xAAAAAAAAAAAAAAAA,
                            0xCCCCCCCCCCCCCCCC};
  const uint16_t lows[] = {0, 1, 0x7FFF, 0x8000, 0x8001, ALL_ONES_WORD};
  // Besides the ends of the range: sums at the zero floor 16319, the infinite limit 49149, and
  // one past each.
  const uint16_t exponents[] = {0,      1,      2,      64,   BIAS - 64, BIAS - 1, BIAS, BIAS + 1,
                                0x7FFD, 0x7FFE, 0x7FFF, 8159, 8160,      24574,    24575};
  std::vector<ExtendedReal> factors;
  for (const uint64_t high : highs) {
    for (const uint16_t low : lows) {
      for (const uint16_t exponent : exponents) {
        factors.push_back({high, low, exponent});
      }
    }
  }
  int32_t reported = 0;
  int32_t mismatches = 0;
  for (const ExtendedReal& x : factors) {
    for (const ExtendedReal& y : factors) {
      mismatches += products_match(x, y, reported) ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << factors.size() * factors.size() << " pairs";
}

// ---------------------------------------------------------------------------------------------
// Scaling by powers of ten.

TEST(ScaleByPowerOfTen, LeavesTheValueAloneForExponentZero) {
  const ExtendedReal x = {LEADING, 0xFFFF, BIAS};
  EXPECT_EQ(scale_by_power_of_ten(x, 0), x);
}

TEST(ScaleByPowerOfTen, ClearsTheLow16BitsFirst) {
  const ExtendedReal x = {LEADING, 0xFFFF, BIAS};
  const ExtendedReal ten = {0xA000000000000000, 0, BIAS + 3};
  EXPECT_EQ(scale_by_power_of_ten(x, 1), ten);
  EXPECT_NE(multiply_extended(x, POSITIVE_POWERS[0]), ten);
}

TEST(ScaleByPowerOfTen, AppliesTheOctalDigitsFromTheLowest) {
  // 9 is octal 11: x * 10 * 10^8, and x * 10^-1 * 10^-8. Taken the other way round the last
  // bits differ for these values.
  const ExtendedReal up = {0xB5BF992DC9E9C616, 0, BIAS + 10};
  const ExtendedReal up_expected = {0xA94433E387C9E26A, 0xC625, 16423};
  EXPECT_EQ(scale_by_power_of_ten(up, 9), up_expected);
  EXPECT_NE(multiply_extended(multiply_extended(up, POSITIVE_POWERS[7]), POSITIVE_POWERS[0]),
            up_expected);
  const ExtendedReal down = {0x9027C4D1C386BBC4, 0, BIAS + 10};
  const ExtendedReal down_expected = {0x9AC91EBBB0B325F2, 0x2D01, 16363};
  EXPECT_EQ(scale_by_power_of_ten(down, -9), down_expected);
  EXPECT_NE(multiply_extended(multiply_extended(down, NEGATIVE_POWERS[7]), NEGATIVE_POWERS[0]),
            down_expected);
}

TEST(ScaleByPowerOfTen, UsesOneTableEntryPerNonzeroOctalDigit) {
  // The table entries of each exponent, lowest octal digit first; the expectation multiplies
  // them in with the schoolbook product.
  struct OctalCase {
    int32_t exponent;
    std::vector<size_t> indices;
  };
  const OctalCase cases[] = {
      // 5200 is octal 12120: 10^16, 10^64, 10^1024 and 10^4096.
      {5200, {8, 14, 22, 28}},
      // 4095 is octal 7777: 10^7, 10^56, 10^448 and 10^3584.
      {4095, {6, 13, 20, 27}},
      // 1234 is octal 2322: 10^2, 10^16, 10^192 and 10^1024.
      {1234, {1, 8, 16, 22}},
      {9, {0, 7}},
      {64, {14}},
  };
  const ExtendedReal x = {0xB5BF992DC9E9C616, 0x1234, BIAS + 10};
  for (const OctalCase& c : cases) {
    for (const bool negative : {false, true}) {
      SCOPED_TRACE(negative ? -c.exponent : c.exponent);
      const PowerTable& table = negative ? NEGATIVE_POWERS : POSITIVE_POWERS;
      ExtendedReal expected = {x.high, 0, x.exponent};
      for (const size_t index : c.indices) {
        expected = schoolbook_multiply(expected, table[index]);
      }
      EXPECT_EQ(scale_by_power_of_ten(x, negative ? -c.exponent : c.exponent), expected)
          << extended_text(expected);
    }
  }
  // From 1, 10^-5200 falls below the extended range and 10^5200 above it.
  const ExtendedReal one = {LEADING, 0, BIAS};
  EXPECT_EQ(scale_by_power_of_ten(one, -5200), ExtendedReal{});
  EXPECT_EQ(scale_by_power_of_ten(one, 5200), EXTENDED_INFINITY);
}

// Decimal exponents of magnitude below this have at most two octal digits.
constexpr int32_t SMALL_DECIMAL_EXPONENT_LIMIT = 64;

// For digit values of up to 80 bits and exponents of two octal digits: the product by the entry
// of the low octal digit, then by that of the high one, the low 16 bits cleared first, at both
// ends of the significand and exponent ranges the digits give and on random values.
TEST(ScaleByPowerOfTen, SmallExponentsTakeTheEntriesOfTheirTwoOctalDigits) {
  std::mt19937_64 random(20261219);
  std::vector<ExtendedReal> values = {{LEADING, 0, BIAS},
                                      {LEADING, 0, BIAS + 79},
                                      {ALL_ONES, ALL_ONES_WORD, BIAS},
                                      {ALL_ONES, ALL_ONES_WORD, BIAS + 79},
                                      {LEADING | 1, 0x8000, BIAS + 40}};
  for (int32_t i = 0; i < 200 * SAMPLE_SCALE; ++i) {
    values.push_back({random() | LEADING, static_cast<uint16_t>(random()),
                      static_cast<uint16_t>(BIAS + random() % 80)});
  }
  int32_t mismatches = 0;
  for (int32_t exponent = 1 - SMALL_DECIMAL_EXPONENT_LIMIT; exponent < SMALL_DECIMAL_EXPONENT_LIMIT;
       ++exponent) {
    for (const ExtendedReal& x : values) {
      const PowerTable& table = exponent > 0 ? POSITIVE_POWERS : NEGATIVE_POWERS;
      const int32_t magnitude = exponent > 0 ? exponent : -exponent;
      ExtendedReal expected = x;
      if (exponent != 0) {
        expected.low = 0;
        if (magnitude % 8 != 0) {
          expected = multiply_extended(expected, table[static_cast<size_t>(magnitude % 8 - 1)]);
        }
        if (magnitude / 8 != 0) {
          expected = multiply_extended(
              expected, table[static_cast<size_t>(POWERS_PER_OCTAL_DIGIT + magnitude / 8 - 1)]);
        }
      }
      const ExtendedReal small = scale_by_power_of_ten(x, exponent);
      if (small != expected && mismatches++ < 10) {
        ADD_FAILURE() << extended_text(x) << " * 10^" << exponent << ": " << extended_text(small)
                      << ", expected " << extended_text(expected);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------------------------
// Rounding to binary64.

struct DoubleCase {
  std::string_view name;
  ExtendedReal x;
  uint64_t bits;
  DoubleStatus status;
};

class RoundToDoubleCase : public testing::TestWithParam<DoubleCase> {};

TEST_P(RoundToDoubleCase, CutsTo53Bits) {
  const DoubleCase& c = GetParam();
  const DoubleResult result = round_to_double(c.x);
  EXPECT_EQ(bits_of(result.value), c.bits) << std::hex << bits_of(result.value);
  EXPECT_EQ(result.status, c.status);
}

// Significand bits as bits of `high`: bit n of the significand is bit n - 16 of `high`.
constexpr uint64_t bit(int32_t n) {
  return uint64_t{1} << (n - 16);
}

constexpr uint64_t ONE = 0x3FF0000000000000;
constexpr uint64_t ONE_AND_A_UNIT = 0x3FF0000000000001;
constexpr uint64_t TWO = 0x4000000000000000;
constexpr DoubleStatus IN_RANGE = DoubleStatus::EXACT_OR_ROUNDED;
constexpr DoubleStatus UNDER = DoubleStatus::UNDERFLOW;
constexpr DoubleStatus OVER = DoubleStatus::OVERFLOW;

const DoubleCase DOUBLE_CASES[] = {
    {"One", {LEADING, 0, BIAS}, ONE, IN_RANGE},
    {"Zero", {}, 0, IN_RANGE},
    {"ExponentFieldZeroUnderflows", {LEADING, 0, 0}, 0, UNDER},
    // Bit 26 with bits 0 to 24 clear is cut, whatever bit 25 holds.
    {"HalfIsCut", {LEADING | bit(26), 0, BIAS}, ONE, IN_RANGE},
    {"HalfWithBit25IsCut", {LEADING | bit(26) | bit(25), 0, BIAS}, ONE, IN_RANGE},
    {"HalfOnAnOddLastBitIsCut", {LEADING | bit(27) | bit(26), 0, BIAS}, ONE_AND_A_UNIT, IN_RANGE},
    {"HalfWithBit24RoundsUp", {LEADING | bit(26) | bit(24), 0, BIAS}, ONE_AND_A_UNIT, IN_RANGE},
    {"HalfWithBit16RoundsUp", {LEADING | bit(26) | bit(16), 0, BIAS}, ONE_AND_A_UNIT, IN_RANGE},
    {"HalfWithBit0RoundsUp", {LEADING | bit(26), 1, BIAS}, ONE_AND_A_UNIT, IN_RANGE},
    {"BelowHalfIsCut", {LEADING | (bit(26) - 1), ALL_ONES_WORD, BIAS}, ONE, IN_RANGE},
    {"CarryOutOfBit79", {ALL_ONES, ALL_ONES_WORD, BIAS}, TWO, IN_RANGE},
    {"LargestDouble", {ALL_ONES - (bit(27) - 1), 0, BIAS + 1023}, 0x7FEFFFFFFFFFFFFF, IN_RANGE},
    {"CarryIntoExponent1024Overflows",
     {ALL_ONES, ALL_ONES_WORD, BIAS + 1023},
     0x7FF0000000000000,
     OVER},
    {"Exponent1024Overflows", {LEADING, 0, BIAS + 1024}, 0x7FF0000000000000, OVER},
    {"InfinityOverflows", EXTENDED_INFINITY, 0x7FF0000000000000, OVER},
    {"SmallestNormal", {LEADING, 0, BIAS - 1022}, 0x0010000000000000, IN_RANGE},
    // Subnormal results: the significand shifted to the last place 2^-1074, then cut by the
    // same rule.
    {"LargestSubnormalPower", {LEADING, 0, BIAS - 1023}, 0x0008000000000000, UNDER},
    // A carry out of bit 79 decides the range first: just below 2^-1022 rounds to it.
    {"CarryIntoTheNormalRange",
     {ALL_ONES, ALL_ONES_WORD, BIAS - 1023},
     0x0010000000000000,
     IN_RANGE},
    {"SubnormalRoundsUp", {ALL_ONES, ALL_ONES_WORD, BIAS - 1024}, 0x0008000000000000, UNDER},
    {"SmallestSubnormal", {LEADING, 0, BIAS - 1074}, 0x0000000000000001, UNDER},
    {"SubnormalThreeUnits", {0xC000000000000000, 0, BIAS - 1073}, 0x0000000000000003, UNDER},
    {"HalfTheSmallestSubnormalIsCut", {LEADING, 0, BIAS - 1075}, 0, UNDER},
    {"SubnormalHalfWithBit25IsCut", {0xC000000000000000, 0, BIAS - 1075}, 0, UNDER},
    {"SubnormalHalfWithBit24RoundsUp", {0xA000000000000000, 0, BIAS - 1075}, 1, UNDER},
    {"Exponent1076IsAlwaysZero", {ALL_ONES, ALL_ONES_WORD, BIAS - 1076}, 0, UNDER},
    {"BelowExponent1076IsZero", {ALL_ONES, ALL_ONES_WORD, BIAS - 1077}, 0, UNDER},
};

INSTANTIATE_TEST_SUITE_P(Table, RoundToDoubleCase, testing::ValuesIn(DOUBLE_CASES),
                         [](const testing::TestParamInfo<DoubleCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The cut of round_to_double over the normal binary64 range against the cut written out: bits 79
// to 27 kept, one added when bit 26 and any of bits 0 to 24 are set, a carry moving the exponent.
// Random significands and the patterns of the table above, the carry out of bit 79 included.
TEST(RoundToDouble, NormalValuesAreCutTo53Bits) {
  std::mt19937_64 random(20261220);
  std::vector<ExtendedReal> values;
  for (const DoubleCase& c : DOUBLE_CASES) {
    values.push_back(c.x);
  }
  for (int32_t i = 0; i < 2000 * SAMPLE_SCALE; ++i) {
    const uint64_t high = random() | LEADING;
    const uint64_t half_pattern = random() % 2 == 0 ? 0 : (high & ~(bit(27) - 1)) | bit(26);
    values.push_back({half_pattern != 0 ? half_pattern : high, static_cast<uint16_t>(random() % 2),
                      static_cast<uint16_t>(BIAS - 1022 + static_cast<int32_t>(random() % 2046))});
  }
  values.push_back({ALL_ONES, ALL_ONES_WORD, BIAS - 1023});  // carries to the smallest normal
  for (const ExtendedReal& x : values) {
    const DoubleResult expected = round_to_double(x);
    if (expected.status != DoubleStatus::EXACT_OR_ROUNDED || expected.value == 0.0) {
      continue;  // outside the normal range
    }
    const uint64_t kept = x.high >> 11;  // significand bits 27 to 79
    const bool up = (x.high & bit(26)) != 0 && ((x.high & (bit(25) - 1)) | x.low) != 0;
    const uint64_t cut = kept + (up ? 1 : 0);
    const uint64_t carry = cut >> 53;
    const uint64_t field = static_cast<uint64_t>(x.exponent - BIAS + 1023) + carry;
    ASSERT_EQ((field << 52) | (cut & ((uint64_t{1} << 52) - 1)), bits_of(expected.value))
        << extended_text(x);
  }
}

}  // namespace
}  // namespace listio
