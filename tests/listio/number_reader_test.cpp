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

using detail::cut_digits;
using detail::ScanResult;
using detail::SignificantDigits;
using test_support::integer_of;
using test_support::name_for;
using test_support::SAMPLE_SCALE;
using test_support::scan;
using test_support::Scanned;

// ---------------------------------------------------------------------------------------------
// The reading, by stages.

struct ScanCase {
  std::string_view text;
  std::string_view digits;  // the stored digits
  int32_t adjustment;
  int64_t exponent;  // the explicit exponent, signed
  bool negative;
  bool digits_found;
  int32_t end;  // 0 when no digit was found
};

// The integer and exponent of a number read, without the trailing zeros of an integer below 2^64,
// which the front keeps and the general digit stage drops.
DecimalNumber without_trailing_zeros(DecimalNumber number) {
  if (number.integer_high == 0) {
    int32_t count = MAX_DIGITS_IN_64_BITS + 1;
    drop_trailing_zeros(number.integer, count, number.exponent);
  }
  return number;
}

// Fatal, so that a loop of readings stops at the first that differs.
void assert_same_reading(const DecimalNumber& number, const DecimalNumber& expected) {
  const DecimalNumber a = without_trailing_zeros(number);
  const DecimalNumber b = without_trailing_zeros(expected);
  ASSERT_EQ(a.integer, b.integer);
  ASSERT_EQ(a.integer_high, b.integer_high);
  ASSERT_EQ(a.exponent, b.exponent);
  ASSERT_EQ(a.negative, b.negative);
  ASSERT_EQ(a.whole, b.whole);
}

class ScanNumberCase : public testing::TestWithParam<ScanCase> {};

// The stages' results, and the one reader's, which must read the same number with or without
// the front of the digits stage.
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
  EXPECT_EQ(scanned.exponent, c.exponent);
  EXPECT_EQ(scanned.negative, c.negative);
  EXPECT_EQ(result.digits_found, c.digits_found);
  EXPECT_EQ(scanned.end, c.end);
  const auto length = static_cast<int32_t>(c.text.size());
  const DecimalNumber number = read_text(scanned.text.get(), length);
  EXPECT_EQ(number.whole, c.digits_found && c.end == length);
  assert_same_reading(number, test_support::read_text_generally(scanned.text.get(), length));
}

const ScanCase SCAN_CASES[] = {
    // text, digits, adjustment, exponent, negative, digits found, end
    {"100", "100", 0, 0, false, true, 3},
    {"1.5+3", "15", -1, 3, false, true, 5},
    {"1.5-3", "15", -1, -3, false, true, 5},
    {"-1.5d+03", "15", -1, 3, true, true, 8},
    {"000123.4500", "1234500", -4, 0, false, true, 11},
    {"0.00012", "12", -5, 0, false, true, 7},
    {"00.", "", 0, 0, false, true, 3},
    {".000", "", -3, 0, false, true, 4},
    {"+.5", "5", -1, 0, false, true, 3},
    {"5.", "5", 0, 0, false, true, 2},
    {"  \t\r\n12", "12", 0, 0, false, true, 7},
    {" -.5", "5", -1, 0, true, true, 4},
    {"+ 5", "", 0, 0, false, false, 0},
    // Fallbacks: an incomplete exponent ends the number before its letter or sign.
    {"1e", "1", 0, 0, false, true, 1},
    {"1e+", "1", 0, 0, false, true, 1},
    {"1d-x", "1", 0, 0, false, true, 1},
    {"1.5+", "15", -1, 0, false, true, 3},
    {"0e", "", 0, 0, false, true, 1},
    {"1e+-3", "1", 0, 0, false, true, 1},
    // Exponents: leading zeros skipped, the value capped at 5201.
    {"1e0x", "1", 0, 0, false, true, 3},
    {"12e0005", "12", 0, 5, false, true, 7},
    {"1e5200", "1", 0, 5200, false, true, 6},
    {"1e5201", "1", 0, 5201, false, true, 6},
    {"1e99999999999999999999", "1", 0, 5201, false, true, 22},
    {"1E+12345x", "1", 0, 5201, false, true, 8},
    {"1e-000", "1", 0, 0, false, true, 6},
    // Exponents of more than nine digits: leading zeros add nothing.
    {"1e-00000000000039", "1", 0, -39, false, true, 17},
    {"2E000000000005200", "2", 0, 5200, false, true, 17},
    {"1d0000000099999", "1", 0, 5201, false, true, 15},
    // Empty numbers: stopped at the start, or before a byte that begins no number.
    {"-", "", 0, 0, true, false, 0},
    {"+x", "", 0, 0, false, false, 0},
    {".", "", 0, 0, false, false, 0},
    {".e5", "", 0, 0, false, false, 0},
    {"-.", "", 0, 0, true, false, 0},
    {"abc", "", 0, 0, false, false, 0},
    {"e5", "", 0, 0, false, false, 0},
    {" x", "", 0, 0, false, false, 0},
    {"", "", 0, 0, false, false, 0},
    // Other bytes end the number.
    {"1.5.3", "15", -1, 0, false, true, 3},
    {"12,5", "12", 0, 0, false, true, 2},
    {"7 ", "7", 0, 0, false, true, 1},
    // 25 digits are stored; further integer digits move the exponent, further fraction
    // digits are ignored.
    {"123456789012345678901234567890", "1234567890123456789012345", 5, 0, false, true, 30},
    {"1234567890123456789012345.678", "1234567890123456789012345", 0, 0, false, true, 29},
    {"0.12345678901234567890123456789", "1234567890123456789012345", -25, 0, false, true, 31},
    {"12.345678901234567890123456789", "1234567890123456789012345", -23, 0, false, true, 30},
    // The front's limits: 16 integer digits, 19 digits with a point, and one more of each.
    {"1234567890123456e1", "1234567890123456", 0, 1, false, true, 18},
    {"12345678901234567", "12345678901234567", 0, 0, false, true, 17},
    {"1234567890.123456789-7", "1234567890123456789", -9, -7, false, true, 22},
    {"1234567890.1234567890", "12345678901234567890", -10, 0, false, true, 21},
    {".1234567890123456789", "1234567890123456789", -19, 0, false, true, 20},
    {"-0000000000000000000.5", "5", -1, 0, true, true, 22},
    // Digits from the 17th byte on send a short number to the general form too.
    {"1.5e+1234567890123456789", "15", -1, 5201, false, true, 24},
    {"7 1234567890123456789012", "7", 0, 0, false, true, 1},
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
  EXPECT_EQ(scanned.end, 2);
  EXPECT_EQ(scanned.result.digit_count(), 2);
  EXPECT_EQ(scanned.digits, (std::vector<uint8_t>{1, 2}));
}

// The one reader against the same reading with the digits stage in its general form alone, on
// every shape of number the front meets or turns away: as a whole text, and followed by other
// bytes, which the front must not take in. Most of the texts are taken by the front.
// One loop per kind of input, its complexity count raised by the branches of the ASSERT macros.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(ReadNumber, TheDigitFrontAgreesWithTheGeneralDigitStageOnEveryShape) {
  constexpr std::string_view AFTERS[] = {
      "", "\n", "7", "\n12345678e5", ".5", "e", "e+5", "0000000", "\n123456789012345678901234"};
  const std::vector<std::string> texts =
      test_support::plain_number_shapes(20261220, 20000 * SAMPLE_SCALE);
  int32_t front_taken = 0;
  for (const std::string& text : texts) {
    for (const std::string_view after : AFTERS) {
      SCOPED_TRACE(text + "|" + std::string(after));
      const size_t size = text.size() + after.size();
      const auto buffer = std::make_unique<uint8_t[]>(size);
      std::memcpy(buffer.get(), text.data(), text.size());
      std::memcpy(buffer.get() + text.size(), after.data(), after.size());
      const uint8_t* const text_end = buffer.get() + size;
      DecimalNumber number{};
      DecimalNumber expected{};
      const uint8_t* const end = read_number(buffer.get(), text_end, number);
      ASSERT_EQ(end, test_support::read_number_generally(buffer.get(), text_end, expected));
      ASSERT_NO_FATAL_FAILURE(assert_same_reading(number, expected));
      if (after.empty()) {
        const auto length = static_cast<int32_t>(size);
        ASSERT_NO_FATAL_FAILURE(
            assert_same_reading(read_text(buffer.get(), length),
                                test_support::read_text_generally(buffer.get(), length)));
        bool negative = false;
        const uint8_t* digits_end = nullptr;
        front_taken +=
            read_plain_digits(read_sign(buffer.get(), negative), text_end, number, digits_end) ? 1
                                                                                               : 0;
      }
    }
  }
  EXPECT_GT(front_taken, static_cast<int32_t>(texts.size() / 2));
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
    EXPECT_EQ(result.exponent + scanned.exponent, c.exponent);
  }
}

// The cut done digit by digit on the stored digit values, as the definition reads: a 25th digit
// of 5 or more adds 1 to the 24th, then the trailing zero digits go.
SignificantDigits cut_digit_by_digit(const Scanned& scanned) {
  std::vector<uint8_t> digits = scanned.digits;
  int64_t exponent = scanned.exponent + scanned.result.adjustment;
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
    ASSERT_EQ(result.exponent + scanned.exponent, expected.exponent);
  }
}

}  // namespace
}  // namespace listio
