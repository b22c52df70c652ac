#include "listio/number_reader.h"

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

using test_support::integer_of;
using test_support::name_for;
using test_support::SAMPLE_SCALE;
using test_support::scan;
using test_support::Scanned;

// ---------------------------------------------------------------------------------------------
// The number scanner.

struct ScanCase {
  std::string_view text;
  std::string_view digits;  // the stored digits
  int32_t adjustment;
  int32_t exponent;
  bool exponent_negative;
  bool negative;
  bool digits_found;
  int32_t end;
};

class ScanNumberCase : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanNumberCase, ReadsTheNumberAtTheStart) {
  const ScanCase& c = GetParam();
  const Scanned scanned = scan(c.text);
  const ScanResult& result = scanned.result;
  std::string digits;
  for (const uint8_t digit : scanned.digits) {
    digits += static_cast<char>('0' + digit);
  }
  EXPECT_EQ(digits, c.digits);
  EXPECT_EQ(result.adjustment, c.adjustment);
  EXPECT_EQ(result.exponent, c.exponent);
  EXPECT_EQ(result.exponent_negative, c.exponent_negative);
  EXPECT_EQ(result.negative, c.negative);
  EXPECT_EQ(result.digits_found, c.digits_found);
  EXPECT_EQ(result.end, c.end);
}

const ScanCase SCAN_CASES[] = {
    // text, digits, adjustment, exponent, exponent negative, negative, digits found, end
    {"100", "100", 0, 0, false, false, true, 3},
    {"1.5+3", "15", -1, 3, false, false, true, 5},
    {"1.5-3", "15", -1, 3, true, false, true, 5},
    {"-1.5d+03", "15", -1, 3, false, true, true, 8},
    {"000123.4500", "1234500", -4, 0, false, false, true, 11},
    {"0.00012", "12", -5, 0, false, false, true, 7},
    {"00.", "", 0, 0, false, false, true, 3},
    {".000", "", -3, 0, false, false, true, 4},
    {"+.5", "5", -1, 0, false, false, true, 3},
    {"5.", "5", 0, 0, false, false, true, 2},
    {"  \t\r\n12", "12", 0, 0, false, false, true, 7},
    // Fallbacks: an incomplete exponent ends the number before its letter or sign.
    {"1e", "1", 0, 0, false, false, true, 1},
    {"1e+", "1", 0, 0, false, false, true, 1},
    {"1d-x", "1", 0, 0, true, false, true, 1},
    {"1.5+", "15", -1, 0, false, false, true, 3},
    {"0e", "", 0, 0, false, false, true, 1},
    {"1e+-3", "1", 0, 0, false, false, true, 1},
    // Exponents: leading zeros skipped, the value capped at 5201.
    {"1e0x", "1", 0, 0, false, false, true, 3},
    {"12e0005", "12", 0, 5, false, false, true, 7},
    {"1e5200", "1", 0, 5200, false, false, true, 6},
    {"1e5201", "1", 0, 5201, false, false, true, 6},
    {"1e99999999999999999999", "1", 0, 5201, false, false, true, 22},
    {"1E+12345x", "1", 0, 5201, false, false, true, 8},
    {"1e-000", "1", 0, 0, true, false, true, 6},
    // Empty numbers: stopped at the start, or before a byte that begins no number.
    {"-", "", 0, 0, false, true, false, 0},
    {"+x", "", 0, 0, false, false, false, 0},
    {".", "", 0, 0, false, false, false, 0},
    {".e5", "", 0, 0, false, false, false, 0},
    {"-.", "", 0, 0, false, true, false, 0},
    {"abc", "", 0, 0, false, false, false, 0},
    {"e5", "", 0, 0, false, false, false, 0},
    {" x", "", 0, 0, false, false, false, 1},
    {"", "", 0, 0, false, false, false, 0},
    // Other bytes end the number.
    {"1.5.3", "15", -1, 0, false, false, true, 3},
    {"12,5", "12", 0, 0, false, false, true, 2},
    {"7 ", "7", 0, 0, false, false, true, 1},
    // 25 digits are stored; further integer digits move the exponent, further fraction
    // digits are ignored.
    {"123456789012345678901234567890", "1234567890123456789012345", 5, 0, false, false, true, 30},
    {"1234567890123456789012345.678", "1234567890123456789012345", 0, 0, false, false, true, 29},
    {"0.12345678901234567890123456789", "1234567890123456789012345", -25, 0, false, false, true,
     31},
    {"12.345678901234567890123456789", "1234567890123456789012345", -23, 0, false, false, true, 30},
};

INSTANTIATE_TEST_SUITE_P(Table, ScanNumberCase, testing::ValuesIn(SCAN_CASES),
                         [](const testing::TestParamInfo<ScanCase>& param_info) {
                           return std::to_string(param_info.index) + "_" +
                                  name_for(param_info.param.text);
                         });

TEST(ScanNumber, TreatsAZeroByteInTheTextAsAnyOtherByte) {
  const std::string text(
      "12\0"
      "34",
      5);
  const Scanned scanned = scan(text);
  EXPECT_EQ(scanned.result.end, 2);
  EXPECT_EQ(scanned.result.digit_count(), 2);
  EXPECT_EQ(scanned.digits, (std::vector<uint8_t>{1, 2}));
}

// ---------------------------------------------------------------------------------------------
// The digit cut.

struct CutCase {
  std::string_view text;
  std::vector<uint8_t> digits;  // after the cut
  int64_t exponent;             // the explicit exponent and the adjustment
};

TEST(CutDigits, RoundsOnThe25thDigitAndDropsTrailingZeros) {
  const CutCase cases[] = {
      {"1234567890123456789012345",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 5},
       1},
      {"1234567890123456789012344",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4},
       1},
      // The 24th digit becomes 10 and stays.
      {"9999999999999999999999999",
       {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10},
       1},
      // A 25th digit below 5 leaves zeros behind, which go as well.
      {"1000000000000000000000004", {1}, 24},
      {"1000000000000000000000005",
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       1},
      {"1200", {1, 2}, 2},
      {"1.500", {1, 5}, -1},
      {"120.0e7", {1, 2}, 8},
      {"-2500e-3", {2, 5}, -1},
      // The explicit exponent is held at its cap; the adjustment adds to it.
      {"1e5201", {1}, CAPPED_EXPONENT},
      {"1e99999", {1}, CAPPED_EXPONENT},
      {"0.000001e-5201", {1}, -CAPPED_EXPONENT - 6},
      {"0.000", {}, -3},
      {"7", {7}, 0},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Scanned scanned = scan(c.text);
    const SignificantDigits result = cut_digits(scanned.result);
    EXPECT_EQ(result.count, static_cast<int32_t>(c.digits.size()));
    EXPECT_TRUE(result.integer == integer_of(c.digits))
        << std::hex << static_cast<uint64_t>(result.integer >> 64) << " "
        << static_cast<uint64_t>(result.integer);
    EXPECT_EQ(result.exponent, c.exponent);
  }
}

// The cut done digit by digit on the stored digit values, as the definition reads: a 25th digit
// of 5 or more adds 1 to the 24th, then the trailing zero digits go.
SignificantDigits cut_digit_by_digit(const Scanned& scanned) {
  std::vector<uint8_t> digits = scanned.digits;
  int64_t exponent =
      scanned.result.exponent_negative ? -scanned.result.exponent : scanned.result.exponent;
  exponent += scanned.result.adjustment;
  if (digits.size() == STORED_DIGITS) {
    if (digits.back() >= 5) {
      ++digits[STORED_DIGITS - 2];
    }
    digits.pop_back();
    ++exponent;
  }
  while (!digits.empty() && digits.back() == 0) {
    digits.pop_back();
    ++exponent;
  }
  return {integer_of(digits), static_cast<int32_t>(digits.size()), exponent};
}

// Long digit runs, where the cut reads the digits from the text again: 20 to 30 digits, the point
// anywhere, zeros and nines around the 19th to 25th digits, with and without an exponent after
// them (the last digits then end the text or not).
TEST(CutDigits, LongRunsAgreeWithTheDigitByDigitCut) {
  std::mt19937 random(20261218);
  const std::string_view fillers[] = {"0", "9", "5", "4"};
  for (int32_t i = 0; i < 20000 * SAMPLE_SCALE; ++i) {
    const auto digit_count = static_cast<int32_t>(20 + random() % 11);
    std::string digits(1, static_cast<char>('1' + random() % 9));
    for (int32_t d = 1; d < digit_count; ++d) {
      digits +=
          random() % 2 == 0 ? fillers[random() % 4][0] : static_cast<char>('0' + random() % 10);
    }
    std::string text = std::string(random() % 3, '0') + digits;
    text.insert(random() % (text.size() + 1), ".");
    if (random() % 2 == 0) {
      text += "e" + std::to_string(static_cast<int32_t>(random() % 61) - 30);
    }
    SCOPED_TRACE(text);
    const Scanned scanned = scan(text);
    const SignificantDigits expected = cut_digit_by_digit(scanned);
    const SignificantDigits result = cut_digits(scanned.result);
    ASSERT_EQ(result.count, expected.count);
    ASSERT_TRUE(result.integer == expected.integer);
    ASSERT_EQ(result.exponent, expected.exponent);
  }
}

}  // namespace
}  // namespace listio
