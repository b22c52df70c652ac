/*
 * Checks the text that listio gives to single-precision values, and the decimal digit conversion
 * of the test support code, against hand-written results and an exact reference. Small tables of
 * bit patterns drive the parameterized tests, while the comparison tests collect pairs of bits and
 * digit count and hand them to one shared loop. That loop calls a comparison per pair, which runs
 * the code under test and the reference on the same bits and reports whether they agree. Two
 * further tests check the constant tables of powers of five and of decade multipliers by
 * recomputing or bounding their entries. Values travel as bit patterns throughout, so signs,
 * subnormals and NaN payloads are stated exactly.
 */
#include "listio/real_format.h"

#include <gtest/gtest.h>

#include "tests/support/sanitizers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "listio/float_traits.h"
#include "listio/real_format_tables.h"
#include "tests/support/decimal_digits.h"
#include "tests/support/powers_of_five.h"
#include "tests/support/real_format_reference.h"

namespace {

using test_support::SANITIZED;

// Sanitized builds draw a tenth of the random values, here and for doubles below.
constexpr int32_t RANDOM_FLOAT_COUNT = SANITIZED ? 100'000 : 1'000'000;
constexpr int32_t RANDOM_DOUBLE_COUNT = SANITIZED ? 5'000 : 50'000;
// Mismatches reported in full before a comparison loop only counts the rest.
constexpr int32_t REPORTED_MISMATCHES = 10;

// Seventeen significant digits are enough to tell any two doubles apart. This is also the upper
// end of the digit counts that the tests draw or step through.
constexpr int32_t FULL_DIGITS = 17;
// Special texts are filled with periods to this length: "1#INF" takes 8 of them, "1#QNAN" takes 7.
constexpr int32_t NON_FINITE_TEXT_LENGTH = 13;
using listio::DOUBLE_EXPONENT_BIAS;
using listio::DOUBLE_EXPONENT_FIELD_MASK;
using listio::DOUBLE_FRACTION_BITS;
using listio::FLOAT_EXPONENT_FIELD_MASK;
using listio::FLOAT_FRACTION_BITS;

float float_from_bits(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// ---------------------------------------------------------------------------------------------
// The exact reference lives in tests/support/real_format_reference.h.

using test_support::exact_decimal_of_double;
using test_support::exact_decimal_of_float;
using test_support::ExactDecimal;
using test_support::reference_decimal_digits;
using test_support::reference_format;
using test_support::ReferenceDigits;

// Compares one float with the reference; returns false on a mismatch after reporting it when
// `report` is set.
bool float_matches_reference(uint32_t bits, int32_t count, bool report) {
  // The bits must be those of a finite value. The comparison below demands `finite`, so an
  // infinity or NaN would count as a mismatch.
  const float value = float_from_bits(bits);
  const std::string expected_text = reference_format(bits);
  const std::string actual_text{listio::format_real(value).text()};
  // Widening a finite float to double is exact, so the digits of the double must equal the digits
  // that the reference derives from the float's own bits.
  const auto widened_bits = std::bit_cast<uint64_t>(double{value});
  const ExactDecimal exact = exact_decimal_of_float(bits);
  const ReferenceDigits full = reference_decimal_digits(exact, FULL_DIGITS);
  const test_support::DecimalDigits actual_full =
      test_support::decimal_digits_of_bits(widened_bits, FULL_DIGITS);
  // The second conversion rounds at `count` digits. It must start from the exact value and not
  // from the 17 digits above, since rounding twice can carry where rounding once does not.
  const ReferenceDigits partial = reference_decimal_digits(exact, count);
  const test_support::DecimalDigits actual_partial =
      test_support::decimal_digits_of_bits(widened_bits, count);
  // The text and both conversions must agree together. `finite` is asked of the full conversion
  // only, as both conversions get the same bits.
  const bool same = actual_text == expected_text && actual_full.finite &&
                    actual_full.sign == full.sign && actual_full.digit_text() == full.digits &&
                    actual_full.exponent == full.exponent && actual_partial.sign == partial.sign &&
                    actual_partial.digit_text() == partial.digits &&
                    actual_partial.exponent == partial.exponent;
  if (!same && report) {
    // The stream goes back to decimal after the bit pattern, or the exponents and the digit count
    // would be printed in hexadecimal.
    ADD_FAILURE() << "float bits 0x" << std::hex << bits << std::dec << ": text \"" << actual_text
                  << "\" expected \"" << expected_text << "\"; 17 digits " << actual_full.sign
                  << actual_full.digit_text() << " e" << actual_full.exponent << " expected "
                  << full.sign << full.digits << " e" << full.exponent << "; " << count
                  << " digits " << actual_partial.digit_text() << " e" << actual_partial.exponent
                  << " expected " << partial.digits << " e" << partial.exponent;
  }
  return same;
}

// The counterpart for doubles compares sign, digits and exponent only, as there is no text to
// compare. It also expects finite bits, and reports a mismatch only when `report` is set.
bool double_matches_reference(uint64_t bits, int32_t count, bool report) {
  const ReferenceDigits expected = reference_decimal_digits(exact_decimal_of_double(bits), count);
  const test_support::DecimalDigits actual = test_support::decimal_digits_of_bits(bits, count);
  const bool same = actual.finite && actual.sign == expected.sign &&
                    actual.digit_text() == expected.digits && actual.exponent == expected.exponent;
  if (!same && report) {
    ADD_FAILURE() << "double bits 0x" << std::hex << bits << std::dec << ", " << count
                  << " digits: " << actual.sign << actual.digit_text() << " e" << actual.exponent
                  << " expected " << expected.sign << expected.digits << " e" << expected.exponent;
  }
  return same;
}

// Runs `check(item, report)` over `items`, reporting the first mismatches in full.
template <typename Item, typename Check>
void expect_all_match(const std::vector<Item>& items, Check check) {
  int32_t mismatches = 0;
  for (const Item& item : items) {
    // `check` returns true on a match. Its second argument turns false once ten mismatches are
    // counted, so 25 mismatches give ten full reports and one final failure with the total.
    if (!check(item, mismatches < REPORTED_MISMATCHES)) {
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << items.size() << " values";
}

// The finite float patterns around `bits` (both signs), `radius` steps each way.
void add_neighbours(std::vector<uint32_t>& patterns, uint32_t bits, uint32_t radius) {
  constexpr uint32_t LARGEST_FINITE = listio::FLOAT_INFINITY_BITS - 1;
  constexpr uint32_t SIGN = listio::FLOAT_SIGN_BIT;
  // Without the sign bit, the patterns of finite floats are ordered as their values are, so adding
  // 1 gives the next larger float, even across a change of exponent.
  const uint32_t magnitude = bits & ~SIGN;
  // The subtraction is unsigned and would wrap below zero. For magnitude 2 and radius 8 the range
  // starts at 0 instead.
  const uint32_t low = magnitude > radius ? magnitude - radius : 0;
  // Clamping here keeps infinity and NaN out of the patterns, so callers may pass the largest
  // finite value with any small radius.
  const uint32_t high = std::min(LARGEST_FINITE, magnitude + radius);
  for (uint32_t candidate = low; candidate <= high; ++candidate) {
    patterns.push_back(candidate);
    // Zero yields both of its signs as well. Ranges of separate calls may overlap, and the
    // duplicates stay in the list and are just compared again.
    patterns.push_back(candidate | SIGN);
  }
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST(RealFormatTables, PowersOfFiveAreExact) {
  static_assert(test_support::POW5_TABLE_SIZE == 63);
  static_assert(test_support::POW5_TABLE.size() == test_support::POW5_TABLE_SIZE);
  // At the start of round k this holds 5^k, so the first entry checked is 5^0 = 1.
  std::vector<uint32_t> power{1};  // base 2^32, little endian
  for (int32_t k = 0; k < test_support::POW5_TABLE_SIZE; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint32_t> expected = power;
    // Padding to the full width of an entry makes the unused upper limbs compare against zero.
    expected.resize(2 * test_support::POW5_LIMB_COUNT, 0);
    const auto& entry = test_support::POW5_TABLE[static_cast<size_t>(k)];
    for (int32_t limb = 0; limb < test_support::POW5_LIMB_COUNT; ++limb) {
      const uint64_t low = expected[static_cast<size_t>(2 * limb)];
      const uint64_t high = expected[static_cast<size_t>(2 * limb + 1)];
      // Each 64-bit limb is built from two 32-bit words, the lower word first.
      EXPECT_EQ(entry[static_cast<size_t>(limb)], (high << 32) | low);
    }
    // The resize above would cut off the upper words of a power too wide for an entry, and the
    // limbs could still match. This check makes such a loss fail.
    EXPECT_LE(power.size(), static_cast<size_t>(2 * test_support::POW5_LIMB_COUNT));
    uint64_t carry = 0;
    for (uint32_t& digit : power) {
      // The carry is at most 4, because (2^32 - 1) * 5 + 4 is 5 * 2^32 - 1, so the product fits
      // easily in 64 bits.
      const uint64_t product = uint64_t{digit} * 5 + carry;
      digit = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    // Only a nonzero carry adds a word, so the size stays the true width of the power. 5^13 =
    // 1220703125 fits one word; 5^14 = 6103515625 becomes the words 1808548329 and 1.
    if (carry != 0) {
      power.push_back(static_cast<uint32_t>(carry));
    }
  }
}

// Each decade's multipliers scale every significand of their decade into [10^6, 10^7]: the
// least and the greatest below the threshold by the lower decade's multiplier, those from the
// threshold on by the upper one's (10^7 itself only where the product's rounding up carries).
TEST(RealFormatTables, DecadeMultipliersScaleTheirDecadeToSevenDigits) {
  // A normal float's significand, with its implicit leading bit, lies from 2^23 up to but not
  // including 2^24.
  constexpr uint64_t LEAST = uint64_t{1} << 23;
  constexpr uint64_t LIMIT = uint64_t{1} << 24;
  for (size_t index = 0; index < listio::detail::DECADE_TABLE.size(); ++index) {
    SCOPED_TRACE(index);
    const listio::detail::Decade& decade = listio::detail::DECADE_TABLE[index];
    // The threshold must lie above the least significand, so that `threshold - 1` below is still a
    // valid one. A failure ends the test, since the remaining checks would be meaningless.
    ASSERT_GT(decade.threshold, LEAST);
    ASSERT_LE(decade.threshold, LIMIT);
    // The scaled value grows with the significand, so checking both ends of a range covers
    // everything between them.
    std::vector<std::pair<uint64_t, uint64_t>> ends = {
        {LEAST, decade.multipliers[0]}, {decade.threshold - 1, decade.multipliers[0]}};
    // A threshold equal to the limit means that the lower multiplier serves every significand, and
    // the upper range is empty.
    if (decade.threshold < LIMIT) {
      ends.emplace_back(decade.threshold, decade.multipliers[1]);
      ends.emplace_back(LIMIT - 1, decade.multipliers[1]);
    }
    for (const auto& [significand, multiplier] : ends) {
      // The product is formed in 128 bits because a 24-bit significand times a 64-bit multiplier
      // can overflow 64 bits. The shift then drops the fraction bits and leaves the integer part.
      const auto scaled = static_cast<uint64_t>((listio::Uint128{significand} * multiplier) >>
                                                listio::detail::FRACTION_BITS);
      EXPECT_GE(scaled, 1000000u) << significand;
      EXPECT_LE(scaled, 10000000u) << significand;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Texts of single-precision values

struct TextCase {
  const char* name;
  // A bit pattern pins one exact float and does not depend on how a decimal literal is rounded.
  uint32_t bits;
  const char* text;
  int32_t blanks;  // leading blanks in a 15-character field
};

// The name becomes part of the test's name, so within one instantiation it must be unique and hold
// only letters, digits or underscores.
std::string case_name(const testing::TestParamInfo<TextCase>& info) {
  return info.param.name;
}

class RealFormatText : public testing::TestWithParam<TextCase> {};

TEST_P(RealFormatText, GivesExactTextAndFieldBlanks) {
  const TextCase& c = GetParam();
  const listio::RealText text = listio::format_real(float_from_bits(c.bits));
  EXPECT_EQ(text.text(), c.text);
  // The blanks are what the text leaves free in the field: "100.000000" has 10 characters, so 5
  // remain of 15.
  EXPECT_EQ(listio::VALUE_FIELD_WIDTH - text.length, c.blanks);
  // Checking the reference against the hand-written text as well guards the comparison tests
  // further down, which rely on the reference alone.
  EXPECT_EQ(text.text(), reference_format(c.bits));
}

// Magnitudes from 1 to below 10^7 are written with six decimals, the others, zero included, with
// an exponent. Only seven significant digits are kept and zeros fill the rest: 0x497423FF is
// 999999.9375, which gives 999999.9 and then five more zeros. 0x4996B43C is 1234567.5, a tie that
// goes up to 1234568. Minus zero has the same text as zero.
constexpr TextCase EDGE_CASES[] = {
    {"Hundred", 0x42C80000u, "100.000000", 5},
    {"EightyPointSeven", 0x42A16666u, "80.700000", 6},
    {"One", 0x3F800000u, "1.000000", 7},
    {"DollarRate", 0x3F9E978Du, "1.239000", 7},
    {"EuroRate", 0x3F4E978Du, "8.070000E-01", 3},
    {"Half", 0x3F000000u, "5.000000E-01", 3},
    {"OneTenth", 0x3DCCCCCDu, "1.000000E-01", 3},
    {"TenToMinusFive", 0x3727C5ACu, "1.000000E-05", 3},
    {"OneTwoThreePointFourFiveSix", 0x42F6E979u, "123.456000", 5},
    {"MinusTwoPointFive", 0xC0200000u, "-2.500000", 6},
    {"SixNinesAndFraction", 0x497423FFu, "999999.900000", 2},
    {"SevenDigits", 0x4996B438u, "1234567.000000", 1},
    {"SeventhDigitTie", 0x4996B43Cu, "1234568.000000", 1},
    {"MinusSevenDigits", 0xC996B438u, "-1234567.000000", 0},
    {"LargestBelowTenMillion", 0x4B18967Fu, "9999999.000000", 1},
    {"TenMillion", 0x4B189680u, "1.000000E+07", 3},
    {"NineDigitsStoredRounded", 0x4CEB79A3u, "1.234568E+08", 3},
    {"LargestBelowOne", 0x3F7FFFFFu, "9.999999E-01", 3},
    {"ThreePointFourE38", 0x7F7FC99Eu, "3.400000E+38", 3},
    {"Largest", 0x7F7FFFFFu, "3.402823E+38", 3},
    {"SmallestNormal", 0x00800000u, "1.175494E-38", 3},
    {"SmallestSubnormal", 0x00000001u, "1.401298E-45", 3},
    {"Zero", 0x00000000u, "0.000000E+00", 3},
    {"MinusZero", 0x80000000u, "0.000000E+00", 3},
};
INSTANTIATE_TEST_SUITE_P(EdgeCases, RealFormatText, testing::ValuesIn(EDGE_CASES), case_name);

// Ties at the seventh digit round the magnitude up; the form depends on the magnitude alone.
constexpr TextCase ROUNDING_AND_FORM_CASES[] = {
    {"MinusSeventhDigitTie", 0xC996B43Cu, "-1234568.000000", 0},
    {"AboveOne", 0x3F800001u, "1.000000", 7},
    {"MinusOne", 0xBF800000u, "-1.000000", 6},
    {"MinusLargestBelowOne", 0xBF7FFFFFu, "-9.999999E-01", 2},
    {"MinusLargestBelowTenMillion", 0xCB18967Fu, "-9999999.000000", 0},
    {"MinusTenMillion", 0xCB189680u, "-1.000000E+07", 2},
    {"AboveTenMillion", 0x4B189681u, "1.000000E+07", 3},
    {"CarryThroughSixNines", 0x3FFFFFFFu, "2.000000", 7},                    // 1.99999988
    {"CarryOutOfFirstDigitInExponentForm", 0x358637BDu, "1.000000E-06", 3},  // 9.99999997E-7
    {"LargestBelowTenThousand", 0xC61C3FFFu, "-9999.999000", 3},
    {"LargestBelowOneTenth", 0x3DCCCCCCu, "9.999999E-02", 3},
    {"MinusLargest", 0xFF7FFFFFu, "-3.402823E+38", 2},
    {"MinusSmallestSubnormal", 0x80000001u, "-1.401298E-45", 2},
    {"LargestSubnormal", 0x007FFFFFu, "1.175494E-38", 3},
    {"TwoToTheSixtyFour", 0x5F800000u, "1.844674E+19", 3},
};
INSTANTIATE_TEST_SUITE_P(RoundingAndForm, RealFormatText,
                         testing::ValuesIn(ROUNDING_AND_FORM_CASES), case_name);

// There is no field for blanks, since every special text has the same length.
struct NonFiniteCase {
  const char* name;
  uint32_t bits;
  const char* text;
};

std::string non_finite_name(const testing::TestParamInfo<NonFiniteCase>& info) {
  return info.param.name;
}

class RealFormatNonFinite : public testing::TestWithParam<NonFiniteCase> {};

// The sign is dropped from the text, so both infinities share one expected result.
TEST_P(RealFormatNonFinite, GivesSpecialTextPaddedWithPeriodsWithoutSign) {
  const NonFiniteCase& c = GetParam();
  const listio::RealText text = listio::format_real(float_from_bits(c.bits));
  EXPECT_EQ(text.text(), c.text);
  EXPECT_EQ(text.length, NON_FINITE_TEXT_LENGTH);
}

// The quiet bit, 0x00400000, separates "1#QNAN" from "1#SNAN", whatever the sign or payload. The
// one exception is 0xFFC00000, a negative quiet NaN without payload, which gives "1#IND"; the same
// pattern with a clear sign bit gives "1#QNAN".
constexpr NonFiniteCase NON_FINITE_CASES[] = {
    {"Infinity", 0x7F800000u, "1#INF........"},
    {"MinusInfinity", 0xFF800000u, "1#INF........"},
    {"DefaultNan", 0xFFC00000u, "1#IND........"},
    {"PositiveDefaultPattern", 0x7FC00000u, "1#QNAN......."},
    {"QuietNanWithPayload", 0xFFC00001u, "1#QNAN......."},
    {"QuietNanAllBits", 0x7FFFFFFFu, "1#QNAN......."},
    {"SignallingNan", 0x7F800001u, "1#SNAN......."},
    {"MinusSignallingNan", 0xFFBFFFFFu, "1#SNAN......."},
};
INSTANTIATE_TEST_SUITE_P(Specials, RealFormatNonFinite, testing::ValuesIn(NON_FINITE_CASES),
                         non_finite_name);

// ---------------------------------------------------------------------------------------------
// Decimal conversion

struct DigitsCase {
  const char* name;
  uint64_t bits;  // a double
  // The number of significant digits to round to, from 1 to 17.
  int32_t count;
  // A blank for positive values and for both zeros, otherwise '-'.
  char sign;
  // Trailing zeros are removed, so this may be shorter than `count`. For infinities and NaNs it
  // holds the special text without the periods.
  const char* digits;
  // The value is 0.DIGITS times 10^exponent: 100 is "1" with exponent 3, and -2.5 is "25" with
  // exponent 1. Zero and the special values have exponent 0.
  int32_t exponent;
  bool finite;
};

std::string digits_name(const testing::TestParamInfo<DigitsCase>& info) {
  return info.param.name;
}

class DecimalConversion : public testing::TestWithParam<DigitsCase> {};

TEST_P(DecimalConversion, GivesRoundedDigitsAndExponent) {
  const DigitsCase& c = GetParam();
  const test_support::DecimalDigits digits = test_support::decimal_digits_of_bits(c.bits, c.count);
  EXPECT_EQ(digits.sign, c.sign);
  EXPECT_EQ(digits.digit_text(), c.digits);
  EXPECT_EQ(digits.exponent, c.exponent);
  EXPECT_EQ(digits.finite, c.finite);
}

// Rounding looks at the exact value once. The double nearest 10^23 has the 17 digits
// 99999999999999992: at 16 digits the final 2 is dropped, while at 15 digits the sixteenth digit 9
// carries through all the nines and gives "1" with the exponent raised from 23 to 24. The double
// just below 0.95 gives "9" at one digit because the next digit is 4; going through "95" first
// would wrongly give 1. Unlike the texts above, minus infinity and negative NaNs keep their sign
// here.
constexpr DigitsCase DIGITS_CASES[] = {
    {"Zero", 0x0000000000000000u, 17, ' ', "0", 0, true},
    {"MinusZeroHasNoSign", 0x8000000000000000u, 17, ' ', "0", 0, true},
    // 80.7f is exactly 80.6999969482421875: the 18th digit 5 with nothing after rounds up.
    {"EighteenthDigitFiveRoundsUp", 0x40542CCCC0000000u, 17, ' ', "80699996948242188", 2, true},
    {"EighteenthDigitBelowFiveDrops", 0x3FE9D2F1A0000000u, 17, ' ', "80699998140335083", 0, true},
    {"TrailingZerosRemoved", 0x4059000000000000u, 17, ' ', "1", 3, true},
    {"Negative", 0xC004000000000000u, 17, '-', "25", 1, true},
    {"SmallestSubnormalFloat", 0x36A0000000000000u, 17, ' ', "14012984643248171", -44, true},
    {"LargestFloat", 0x47EFFFFFE0000000u, 17, ' ', "34028234663852886", 39, true},
    {"DoubleOneTenth", 0x3FB999999999999Au, 17, ' ', "10000000000000001", 0, true},
    {"DoubleOneTenthSixteenDigits", 0x3FB999999999999Au, 16, ' ', "1", 0, true},
    {"CarryOutOfFirstDigit", 0x3FEEB851EB851EB8u, 1, ' ', "1", 1, true},     // 0.96
    {"OnlyTheNextDigitDecides", 0x3FEE666666666666u, 1, ' ', "9", 0, true},  // 0.9499...
    {"TwoDigitsOfPointNineFive", 0x3FEE666666666666u, 2, ' ', "95", 0, true},
    {"TieAwayFromZero", 0xC023000000000000u, 1, '-', "1", 2, true},  // -9.5
    {"TenToTheTwentyThree", 0x44B52D02C7E14AF6u, 17, ' ', "99999999999999992", 23, true},
    {"TenToTheTwentyThreeSixteenDigits", 0x44B52D02C7E14AF6u, 16, ' ', "9999999999999999", 23,
     true},
    {"TenToTheTwentyThreeFifteenDigits", 0x44B52D02C7E14AF6u, 15, ' ', "1", 24, true},
    {"LargestDouble", 0x7FEFFFFFFFFFFFFFu, 17, ' ', "17976931348623157", 309, true},
    {"LargestDoubleThreeDigits", 0x7FEFFFFFFFFFFFFFu, 3, ' ', "18", 309, true},
    {"SmallestNormalDouble", 0x0010000000000000u, 17, ' ', "22250738585072014", -307, true},
    {"SmallestSubnormalDouble", 0x0000000000000001u, 17, ' ', "49406564584124654", -323, true},
    {"SmallestSubnormalDoubleOneDigit", 0x0000000000000001u, 1, ' ', "5", -323, true},
    {"Infinity", 0x7FF0000000000000u, 17, ' ', "1#INF", 0, false},
    {"MinusInfinity", 0xFFF0000000000000u, 17, '-', "1#INF", 0, false},
    {"DefaultNan", 0xFFF8000000000000u, 17, '-', "1#IND", 0, false},
    {"PositiveQuietNan", 0x7FF8000000000000u, 17, ' ', "1#QNAN", 0, false},
    {"QuietNanWithPayload", 0xFFF8000000000001u, 17, '-', "1#QNAN", 0, false},
    {"SignallingNan", 0x7FF0000000000001u, 17, ' ', "1#SNAN", 0, false},
    {"SignallingNanHighPayload", 0x7FF4000000000000u, 17, ' ', "1#SNAN", 0, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, DecimalConversion, testing::ValuesIn(DIGITS_CASES), digits_name);

// ---------------------------------------------------------------------------------------------
// Comparison with the reference

TEST(RealFormatReference, MatchesOnRandomFloats) {
  // The fixed seed repeats the same values on every run with the same standard library, so a
  // reported failure can be reproduced.
  std::mt19937 generator(20240611);
  // The default range covers every 32-bit pattern. Uniform bits give each exponent equal weight,
  // so very small and very large values are as frequent as those near 1.
  std::uniform_int_distribution<uint32_t> bits_distribution;
  std::uniform_int_distribution<int32_t> count_distribution(1, FULL_DIGITS);
  std::vector<std::pair<uint32_t, int32_t>> items;
  while (static_cast<int32_t>(items.size()) < RANDOM_FLOAT_COUNT) {
    const uint32_t bits = bits_distribution(generator);
    const int32_t count = count_distribution(generator);
    // An exponent field of all ones marks infinities and NaNs. They are drawn again, so the loop
    // still ends with the full number of finite values.
    if (((bits >> FLOAT_FRACTION_BITS) & FLOAT_EXPONENT_FIELD_MASK) != FLOAT_EXPONENT_FIELD_MASK) {
      items.emplace_back(bits, count);
    }
  }
  expect_all_match(items, [](const std::pair<uint32_t, int32_t>& item, bool report) {
    return float_matches_reference(item.first, item.second, report);
  });
}

TEST(RealFormatReference, MatchesAroundEveryPowerOfTen) {
  std::vector<uint32_t> patterns;
  // The range spans what a float can hold: 1e-45 rounds to the smallest subnormal, and 1e39 would
  // already overflow.
  for (int32_t power = -45; power <= 38; ++power) {
    const std::string text = "1e" + std::to_string(power);
    const float nearest = std::strtof(text.c_str(), nullptr);
    // The nearest float may lie on either side of the power. Three steps each way take in values
    // just below it, with long runs of nines, and values just above it, where the decimal exponent
    // has changed.
    add_neighbours(patterns, std::bit_cast<uint32_t>(nearest), 3);
  }
  std::vector<std::pair<uint32_t, int32_t>> items;
  for (const uint32_t bits : patterns) {
    for (int32_t count = 1; count <= FULL_DIGITS; ++count) {
      items.emplace_back(bits, count);
    }
  }
  expect_all_match(items, [](const std::pair<uint32_t, int32_t>& item, bool report) {
    return float_matches_reference(item.first, item.second, report);
  });
}

TEST(RealFormatReference, MatchesAroundEveryPowerOfTwoAndFormBoundary) {
  std::vector<uint32_t> patterns;
  // Fields 1 to one below the mask are the normal exponents, so the patterns are the powers from
  // 2^-126 to 2^127. The spacing of floats doubles at each of them.
  for (uint32_t field = 1; field < FLOAT_EXPONENT_FIELD_MASK; ++field) {
    add_neighbours(patterns, field << FLOAT_FRACTION_BITS, 2);
  }
  // Here the text switches between exponent form and six decimals, and at 10^7 it switches back.
  add_neighbours(patterns, 0x3F800000u, 4);  // 1
  add_neighbours(patterns, 0x4B189680u, 4);  // 10^7
  // The steps above the largest value are cut off by `add_neighbours`.
  add_neighbours(patterns, 0x7F7FFFFFu, 4);  // the largest value
  std::vector<std::pair<uint32_t, int32_t>> items;
  for (const uint32_t bits : patterns) {
    items.emplace_back(bits, FULL_DIGITS);
    // Seven is the number of significant digits that the text keeps, so text and digits are
    // rounded at the same place.
    items.emplace_back(bits, 7);
  }
  expect_all_match(items, [](const std::pair<uint32_t, int32_t>& item, bool report) {
    return float_matches_reference(item.first, item.second, report);
  });
}

// The values whose digits after the seventh come nearest to rounding the other way: found by
// a search over every finite value, the digits after the seventh of none but exact halves lie
// within 10^-9 of one half of the seventh's unit. A rounding that errs by more than that
// distance, either way, fails here.
TEST(RealFormatReference, MatchesOnTheValuesNearestTheRoundingBoundary) {
  constexpr std::array<uint32_t, 16> NEAREST = {
      // Just below one half, the nearest first: 0.49999999893504, 0.49999999813735, ...
      0x614DE861u,
      0x36AFC14Fu,
      0x651F8DB3u,
      0x095F9550u,
      0x0B0BBD52u,
      0x73F00765u,
      // Just above: 0.500000002048, 0.50000000235657, ...
      0x5E9FD92Du,
      0x19F4614Bu,
      0x6E65CA5Bu,
      0x3390E50Au,
      0x300FB689u,
      0x679B5A26u,
      // Exactly one half, which rounds up: 0.00048828125, 3750000.5, 16777215 and 0.013671875.
      0x3A000000u,
      0x4A64E1C2u,
      0x4B7FFFFFu,
      0x3C600000u,
  };
  std::vector<std::pair<uint32_t, int32_t>> items;
  for (const uint32_t bits : NEAREST) {
    // Rounding acts on the magnitude, so both signs must give the same digits. The tie 3750000.5
    // becomes 3750001, and its negative becomes -3750001.
    for (const uint32_t sign : {0u, 0x80000000u}) {
      items.emplace_back(bits | sign, 7);
      items.emplace_back(bits | sign, FULL_DIGITS);
    }
  }
  expect_all_match(items, [](const std::pair<uint32_t, int32_t>& item, bool report) {
    return float_matches_reference(item.first, item.second, report);
  });
}

TEST(RealFormatReference, MatchesOnSubnormals) {
  std::vector<uint32_t> patterns;
  add_neighbours(patterns, 0x00000000u, 8);  // zero and the smallest subnormals
  // The steps upward cross into the smallest normals, where the implicit leading bit sets in.
  add_neighbours(patterns, 0x007FFFFFu, 8);  // the largest subnormals and smallest normals
  for (int32_t bit = 0; bit < FLOAT_FRACTION_BITS; ++bit) {
    // Single bits and runs of ones give significands of every length. For bit 3 these are the
    // patterns 8 and 15 with their neighbours.
    add_neighbours(patterns, uint32_t{1} << bit, 1);
    add_neighbours(patterns, (uint32_t{1} << (bit + 1)) - 1, 1);
  }
  constexpr uint32_t STRIDE = 7919;  // a prime, so the spread follows no power of two
  for (uint32_t bits = 1; bits < 0x00800000u; bits += STRIDE) {
    // A radius of 0 adds just this pattern, in both signs.
    add_neighbours(patterns, bits, 0);
  }
  std::vector<std::pair<uint32_t, int32_t>> items;
  for (const uint32_t bits : patterns) {
    items.emplace_back(bits, FULL_DIGITS);
    // The count runs through 1 to 17 with the bits. The sign bit shifts the remainder, so the two
    // signs of a value get different counts: pattern 1 is converted to 2 digits, its negative to
    // 11.
    items.emplace_back(bits, 1 + static_cast<int32_t>(bits % FULL_DIGITS));
  }
  expect_all_match(items, [](const std::pair<uint32_t, int32_t>& item, bool report) {
    return float_matches_reference(item.first, item.second, report);
  });
}

TEST(DecimalConversionReference, MatchesOnRandomDoubles) {
  std::mt19937_64 generator(20240612);
  std::uniform_int_distribution<uint64_t> bits_distribution;
  std::uniform_int_distribution<int32_t> count_distribution(1, FULL_DIGITS);
  // Doubles of every range, and doubles with full significands within the range of floats.
  constexpr uint64_t FIELD_MASK = DOUBLE_EXPONENT_FIELD_MASK << DOUBLE_FRACTION_BITS;
  // These fields stand for 2^-150 to 2^128, one power beyond the range of floats at each end.
  std::uniform_int_distribution<uint64_t> float_range_field(DOUBLE_EXPONENT_BIAS - 150,
                                                            DOUBLE_EXPONENT_BIAS + 128);
  std::vector<std::pair<uint64_t, int32_t>> items;
  while (static_cast<int32_t>(items.size()) < RANDOM_DOUBLE_COUNT) {
    uint64_t bits = bits_distribution(generator);
    // Every second item gets an exponent from the float range, keeping its random sign and
    // fraction. The choice follows the number of accepted items, so a rejected pattern is replaced
    // by one of the same kind.
    if (items.size() % 2 == 1) {
      bits = (bits & ~FIELD_MASK) | (float_range_field(generator) << DOUBLE_FRACTION_BITS);
    }
    // Only the fully random patterns can be rejected here, since the fields drawn for the float
    // range stay well below the mask.
    if ((bits & FIELD_MASK) != FIELD_MASK) {
      items.emplace_back(bits, count_distribution(generator));
    }
  }
  expect_all_match(items, [](const std::pair<uint64_t, int32_t>& item, bool report) {
    return double_matches_reference(item.first, item.second, report);
  });
}

TEST(DecimalConversionReference, MatchesAroundEveryPowerOfTwo) {
  std::vector<std::pair<uint64_t, int32_t>> items;
  constexpr uint64_t SIGN = listio::DOUBLE_SIGN_BIT;
  for (uint64_t field = 0; field < DOUBLE_EXPONENT_FIELD_MASK; ++field) {
    // Field 0 has no normal power of two, so the smallest subnormal, pattern 1, takes its place.
    const uint64_t power = field == 0 ? 1 : field << DOUBLE_FRACTION_BITS;
    // For field 1 the pattern below the power is the largest subnormal, so the step from subnormal
    // to normal is covered too.
    for (const uint64_t bits : {power - 1, power, power + 1}) {
      // For field 0 the pattern below is zero, which is left out.
      if (bits != 0 && bits < (DOUBLE_EXPONENT_FIELD_MASK << DOUBLE_FRACTION_BITS)) {
        items.emplace_back(bits, FULL_DIGITS);
        // The negative values take the shorter counts, which cycle through 1 to 17 with the
        // exponent field, while the positive ones are compared at full length.
        items.emplace_back(bits | SIGN, 1 + static_cast<int32_t>(field % FULL_DIGITS));
      }
    }
  }
  expect_all_match(items, [](const std::pair<uint64_t, int32_t>& item, bool report) {
    return double_matches_reference(item.first, item.second, report);
  });
}

}  // namespace
