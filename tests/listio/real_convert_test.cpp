#include "listio/real_convert.h"

#include <gtest/gtest.h>

#include "tests/support/sanitizers.h"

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
#include "runtime/message_table.h"

namespace listio {
namespace {

using runtime::ErrorCode;

constexpr int32_t SAMPLE_SCALE = test_support::SANITIZED ? 1 : 10;

constexpr uint16_t BIAS = EXTENDED_EXPONENT_BIAS;
constexpr uint64_t LEADING = EXTENDED_LEADING_BIT;

// Converts a copy of the text in a buffer of exactly its length, so that a read past the end
// is caught by the address sanitizer.
RealConversion convert(std::string_view text) {
  const auto buffer = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  return convert_real_text(buffer.get(), static_cast<int32_t>(text.size()));
}

// The scan of a copy of the text, which it keeps (the result points into it), with its stored
// digits as values.
struct Scanned {
  std::unique_ptr<uint8_t[]> text;
  ScanResult result;
  std::vector<uint8_t> digits;
};

Scanned scan(std::string_view text) {
  Scanned scanned;
  scanned.text = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(scanned.text.get(), text.data(), text.size());
  scanned.result = scan_number(scanned.text.get(), static_cast<int32_t>(text.size()));
  const ScanResult& number = scanned.result;
  for (int32_t i = 0; i < number.integer_count; ++i) {
    scanned.digits.push_back(static_cast<uint8_t>(number.integer_digits[i] - '0'));
  }
  for (int32_t i = 0; i < number.fraction_count; ++i) {
    scanned.digits.push_back(static_cast<uint8_t>(number.fraction_digits[i] - '0'));
  }
  return scanned;
}

// The integer that digit values (the last may be 10) form, digit by digit.
Uint128 integer_of(const std::vector<uint8_t>& digits) {
  Uint128 integer = 0;
  for (const uint8_t digit : digits) {
    integer = integer * 10 + digit;
  }
  return integer;
}

uint32_t bits_of(float value) {
  return std::bit_cast<uint32_t>(value);
}
uint64_t bits_of(double value) {
  return std::bit_cast<uint64_t>(value);
}

// A test name made of letters, digits and underscores only.
std::string name_for(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      name += c;
    } else if (c == '.') {
      name += "_p_";
    } else if (c == '+') {
      name += "_plus_";
    } else if (c == '-') {
      name += "_minus_";
    } else {
      name += "_x";
      name += std::to_string(static_cast<uint8_t>(c));
      name += '_';
    }
  }
  return name.empty() ? "empty" : name;
}

// ---------------------------------------------------------------------------------------------
// Whole conversions.

struct ConvertCase {
  std::string_view text;
  bool ok;
  uint32_t bits;    // when ok
  ErrorCode error;  // when refused
};

constexpr ConvertCase accepts(std::string_view text, uint32_t bits) {
  return {text, true, bits, ErrorCode::INVALID_REAL};
}
constexpr ConvertCase refuses(std::string_view text, ErrorCode error) {
  return {text, false, 0, error};
}

void expect_conversion(const ConvertCase& c) {
  SCOPED_TRACE(c.text);
  const RealConversion result = convert(c.text);
  ASSERT_EQ(result.ok, c.ok);
  if (c.ok) {
    EXPECT_EQ(bits_of(result.value), c.bits) << std::hex << bits_of(result.value);
  } else {
    EXPECT_EQ(runtime::error_number(result.error), runtime::error_number(c.error));
  }
}

class RealConvertEdgeCase : public testing::TestWithParam<ConvertCase> {};

TEST_P(RealConvertEdgeCase, StoresTheValueOrRefuses) {
  expect_conversion(GetParam());
}

constexpr uint32_t MINUS_ZERO = 0x80000000;
constexpr uint32_t FIFTEEN_HUNDRED = 0x44BB8000;

const ConvertCase EDGE_CASES[] = {
    accepts("100", 0x42C80000),
    accepts("1.5e3", FIFTEEN_HUNDRED),
    accepts("1.5E3", FIFTEEN_HUNDRED),
    accepts("1.5d3", FIFTEEN_HUNDRED),
    accepts("1.5D3", FIFTEEN_HUNDRED),
    accepts("1.5e+03", FIFTEEN_HUNDRED),
    accepts("1.5+3", FIFTEEN_HUNDRED),
    accepts("-1.5+3", 0xC4BB8000),
    accepts(".5", 0x3F000000),
    accepts("+.5", 0x3F000000),
    accepts("5.", 0x40A00000),
    accepts("0.1", 0x3DCCCCCD),
    accepts("2.5e-3", 0x3B23D70A),
    accepts("-0", MINUS_ZERO),
    accepts("0", 0),
    accepts("00", 0),
    accepts("0.0e0", 0),
    accepts("0+5", 0),
    // Above the binary32 midpoint 16777217, but its binary64 rounding is 16777217 exactly,
    // which then rounds to even.
    accepts("16777217.000000001", 0x4B800000),
    accepts("3.4028234e38", 0x7F7FFFFF),
    accepts("-3.4028234e38", 0xFF7FFFFF),
    refuses("3.40282347e38", ErrorCode::REAL_MATH_OVERFLOW),
    refuses("1e40", ErrorCode::REAL_MATH_OVERFLOW),
    refuses("1e400", ErrorCode::REAL_INDEFINITE),
    refuses("1e5201", ErrorCode::REAL_INDEFINITE),
    refuses("1e9999x", ErrorCode::REAL_INDEFINITE),
    accepts("1e-50", 0),
    accepts("-1e-50", MINUS_ZERO),
    accepts("1e-45", 0x00000001),
    accepts("7e-46", 0),
    accepts("1e-400", 0),
    accepts("1e-5201", 0),
    refuses("1e-9999x", ErrorCode::INVALID_REAL),
    refuses("abc", ErrorCode::INVALID_REAL),
    refuses("e5", ErrorCode::INVALID_REAL),
    refuses(".", ErrorCode::INVALID_REAL),
    refuses("+", ErrorCode::INVALID_REAL),
    refuses("-", ErrorCode::INVALID_REAL),
    refuses("1e", ErrorCode::INVALID_REAL),
    refuses("1e+", ErrorCode::INVALID_REAL),
    refuses("1.5.3", ErrorCode::INVALID_REAL),
    refuses("1.5x", ErrorCode::INVALID_REAL),
    refuses("1e0x", ErrorCode::INVALID_REAL),
};

INSTANTIATE_TEST_SUITE_P(Table, RealConvertEdgeCase, testing::ValuesIn(EDGE_CASES),
                         [](const testing::TestParamInfo<ConvertCase>& param_info) {
                           return std::to_string(param_info.index) + "_" +
                                  name_for(param_info.param.text);
                         });

TEST(RealConvert, AllZeroDigitsAreZeroWhateverTheExponent) {
  const ConvertCase cases[] = {
      accepts("0e5201", 0),
      accepts("-0e9999", MINUS_ZERO),
      accepts("0.000e99999999", 0),
      accepts("-000.0E-9999", MINUS_ZERO),
      accepts("0+5201", 0),
      // The text must still be a number as a whole.
      refuses("0e5201x", ErrorCode::INVALID_REAL),
      refuses("-0e9999.", ErrorCode::INVALID_REAL),
      refuses("0e", ErrorCode::INVALID_REAL),
  };
  for (const ConvertCase& c : cases) {
    expect_conversion(c);
  }
}

TEST(RealConvert, ChecksOverflowThenTheWholeTextThenTheSingleRange) {
  const ConvertCase cases[] = {
      refuses("1e400x", ErrorCode::REAL_INDEFINITE),
      refuses("1e5200.", ErrorCode::REAL_INDEFINITE),  // 10^5200 is beyond binary64
      refuses("1e40x", ErrorCode::INVALID_REAL),
      refuses("1e40+", ErrorCode::INVALID_REAL),
      refuses("-1e40", ErrorCode::REAL_MATH_OVERFLOW),
      refuses("1e308", ErrorCode::REAL_MATH_OVERFLOW),
      refuses("1.7976931348623157e308", ErrorCode::REAL_MATH_OVERFLOW),
      refuses("1.7976931348623159e308", ErrorCode::REAL_INDEFINITE),
  };
  for (const ConvertCase& c : cases) {
    expect_conversion(c);
  }
}

TEST(RealConvert, RangeBoundIsTheLargestSingleValuePlusOneDoubleUnit) {
  // The bound 0x1.fffffe0000001p+127 is accepted and stored as the largest binary32 value;
  // one binary64 unit more is refused.
  const ConvertCase cases[] = {
      accepts("340282346638528897590636046441678635008", 0x7F7FFFFF),  // the bound exactly
      accepts("3.40282346638528897590636046441678635008e38", 0x7F7FFFFF),
      accepts("34028234663852891e22", 0x7F7FFFFF),  // binary64 rounding is the bound
      accepts("34028234663852886e22", 0x7F7FFFFF),  // the largest binary32 value itself
      refuses("34028234663852892e22", ErrorCode::REAL_MATH_OVERFLOW),  // the bound plus one
      accepts("-34028234663852891e22", 0xFF7FFFFF),
      refuses("-34028234663852892e22", ErrorCode::REAL_MATH_OVERFLOW),
  };
  for (const ConvertCase& c : cases) {
    expect_conversion(c);
  }
}

TEST(RealConvert, RoundsToSingleWithTiesToEven) {
  const ConvertCase cases[] = {
      accepts("16777217", 0x4B800000),  // tie, rounds down to even
      accepts("16777219", 0x4B800002),  // tie, rounds up to even
      accepts("16777218", 0x4B800001),
      accepts("1.17549435e-38", 0x00800000),  // the smallest normal value
      accepts("1.1754942e-38", 0x007FFFFF),   // the largest subnormal value
      accepts("-1.4e-45", 0x80000001),
      accepts("2.1e-45", 0x00000001),
      accepts("2.9e-45", 0x00000002),
      accepts("123.456", 0x42F6E979),
      accepts("0.807", 0x3F4E978D),
      accepts("2.7464275E38", 0x7F4E9E45),
  };
  for (const ConvertCase& c : cases) {
    expect_conversion(c);
  }
}

TEST(RealConvert, UsesOnlyTheFirst25DigitsRoundingOnThe25th) {
  const ConvertCase cases[] = {
      // 30 digits of 1: the value comes from 1111...1 (24 digits) times 10^6.
      accepts("111111111111111111111111111111", 0x6FB3827A),
      accepts("1.00000000000000000000000049999", 0x3F800000),
      accepts("0.000000000000000000000000000000001", 0x08A6274C),
      accepts("-99999999999999999999999999999999999999", 0xFE967699),
  };
  for (const ConvertCase& c : cases) {
    expect_conversion(c);
  }
}

TEST(RealConvert, AcceptsArbitraryBytesAndLongTexts) {
  const std::string long_zeros = "0." + std::string(500, '0') + "1e500";
  expect_conversion(accepts(long_zeros, 0x3DCCCCCD));  // 0.1
  const std::string long_digits = std::string(300, '9') + "e-300";
  expect_conversion(accepts(long_digits, 0x3F800000));  // 1.0
  const std::string with_nul(
      "12\0"
      "3",
      4);
  expect_conversion(refuses(with_nul, ErrorCode::INVALID_REAL));
  expect_conversion(refuses("\xff", ErrorCode::INVALID_REAL));
  expect_conversion(refuses("1\x80", ErrorCode::INVALID_REAL));
  expect_conversion(refuses(std::string(520, '+'), ErrorCode::INVALID_REAL));
}

TEST(RealConvert, NeverReadsPastTheText) {
  // The byte after the text is a digit: taking it would change the result. Every prefix of
  // a longer number converts as the prefix alone.
  const std::string number = "12345678901234567890.12345678901234567890e+12345";
  for (size_t length = 0; length <= number.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string prefix = number.substr(0, length);
    std::vector<uint8_t> followed(prefix.begin(), prefix.end());
    followed.push_back('7');
    const RealConversion alone = convert(prefix);
    const RealConversion in_buffer =
        convert_real_text(followed.data(), static_cast<int32_t>(length));
    EXPECT_EQ(alone.ok, in_buffer.ok);
    EXPECT_EQ(alone.error, in_buffer.error);
    EXPECT_EQ(bits_of(alone.value), bits_of(in_buffer.value));
  }
}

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

std::string extended_text(const ExtendedReal& x) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "{0x%016llx, 0x%04x, %u}",
                static_cast<unsigned long long>(x.high), x.low, x.exponent);
  return text.data();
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

// 10^n (10^-n when `negative`) rounded to the nearest value with `bits` significant bits, a tie
// to even. A positive power is cut from its exact value; a negative one is `bits` + 1 bits of
// 2^(L + bits) / 10^n by long division, L being the bit length of 10^n, whose remainder is
// never 0. A tie fails the test unless `ties_allowed`.
RoundedPower nearest_power(int32_t n, int32_t bits, bool negative, bool ties_allowed) {
  const BigInteger power = power_of_ten(n);
  const int32_t length = power.bit_length();
  Uint128 significand = 0;
  int32_t exponent = 0;
  bool round_up = false;
  if (!negative) {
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
    exponent = length - 1;
  } else {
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
    significand = quotient >> 1;
    round_up = (quotient & 1) != 0;
    exponent = -length;
  }
  if (round_up) {
    ++significand;
    if (significand >> bits != 0) {  // rounding reached the next power of two
      significand >>= 1;
      ++exponent;
    }
  }
  return {significand, exponent};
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

// ---------------------------------------------------------------------------------------------
// The whole conversion against its stages.

// The conversion put together from the stage functions, step by step, with the checks written
// out again and the rounding to single precision left to the hardware.
RealConversion convert_by_stages(std::string_view text) {
  const auto buffer = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  const auto length = static_cast<int32_t>(text.size());
  const ScanResult number = scan_number(buffer.get(), length);
  bool overflow = false;
  double magnitude = 0.0;
  if (number.digits_found) {
    const SignificantDigits digits = cut_digits(number);
    if (digits.count > 0) {
      if (digits.exponent > MAX_DECIMAL_EXPONENT) {
        overflow = true;
      } else if (digits.exponent >= -MAX_DECIMAL_EXPONENT) {
        const DoubleResult rounded = round_to_double(scale_by_power_of_ten(
            digits_to_extended(digits.integer), static_cast<int32_t>(digits.exponent)));
        overflow = rounded.status == DoubleStatus::OVERFLOW;
        magnitude = rounded.value;
      }
    }
  }
  RealConversion result;
  if (overflow) {
    result.error = ErrorCode::REAL_INDEFINITE;
  } else if (!number.digits_found || number.end != length) {
    result.error = ErrorCode::INVALID_REAL;
  } else if (bits_of(magnitude) > 0x47EFFFFFE0000001) {
    result.error = ErrorCode::REAL_MATH_OVERFLOW;
  } else {
    result.ok = true;
    const float single = static_cast<float>(magnitude);
    result.value = number.negative ? -single : single;
  }
  return result;
}

RealConversion convert_exactly_copy(std::string_view text) {
  const auto buffer = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  return convert_real_text_exactly(buffer.get(), static_cast<int32_t>(text.size()));
}

void expect_same(const RealConversion& result, const RealConversion& expected,
                 const std::string& text, const char* what) {
  ASSERT_EQ(result.ok, expected.ok) << what << ": " << text;
  if (expected.ok) {
    ASSERT_EQ(bits_of(result.value), bits_of(expected.value)) << what << ": " << text;
  } else {
    ASSERT_EQ(result.error, expected.error) << what << ": " << text;
  }
}

std::string digits_of(std::mt19937_64& random, int32_t count) {
  std::string digits;
  for (int32_t i = 0; i < count; ++i) {
    digits += static_cast<char>('0' + random() % 10);
  }
  return digits;
}

// The midpoint between `value` and the next binary32 value, with 9 to 19 significant digits
// (rounded down, possibly one unit off), in the form digits "e" exponent.
std::string near_tie_text(float value, std::mt19937_64& random) {
  const double midpoint =
      (static_cast<double>(value) + static_cast<double>(std::bit_cast<float>(bits_of(value) + 1))) /
      2;  // exact in binary64
  const int digits = 9 + static_cast<int>(random() % 11);
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*e", digits - 1, midpoint);
  std::string result(text.data());
  const size_t letter = result.find('e');
  std::string mantissa = result.substr(0, letter);
  mantissa.erase(mantissa.find('.'), 1);
  const int exponent = std::stoi(result.substr(letter + 1)) - (digits - 1);
  const uint64_t significand = std::stoull(mantissa) + random() % 3 - 1;
  return std::to_string(significand) + "e" + std::to_string(exponent);
}

// The shortcuts against the exact path, and the exact path against its stages.
TEST(RealConvert, AgreesWithItsStagesOnEveryKindOfNumber) {
  std::mt19937_64 random(20240611);
  const auto uniform = [&random](int64_t low, int64_t high) {
    return low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1));
  };
  std::vector<std::string> texts;
  const int32_t count = 2000 * SAMPLE_SCALE;
  for (int32_t i = 0; i < count; ++i) {
    // Digit values below 2^24 with exponents -1 to -8, and around the limits.
    texts.push_back(std::to_string(uniform(1, 1 << 24)) + "e-" + std::to_string(uniform(1, 8)));
    texts.push_back(std::to_string((1 << 24) + uniform(-2, 2)) + "e-" +
                    std::to_string(uniform(1, 8)));
    // Seven-digit amounts with a point.
    const std::string amount = digits_of(random, 7);
    const auto point = static_cast<size_t>(uniform(0, 7));
    texts.push_back(amount.substr(0, point) + "." + amount.substr(point));
    // Products below 2^53 and around it, exponents 0 to 16.
    const int64_t exponent = uniform(0, 16);
    int64_t limit = (int64_t{1} << 53) - 1;
    for (int64_t e = 0; e < exponent; ++e) {
      limit /= 10;
    }
    texts.push_back(std::to_string(limit + uniform(-2, 2)) + "e" + std::to_string(exponent));
    texts.push_back(std::to_string(uniform(1, limit + 1)) + "e" + std::to_string(exponent));
    // Large digit values with positive exponents, up to and beyond the binary64 range.
    texts.push_back(digits_of(random, static_cast<int32_t>(uniform(1, 19))) + "e" +
                    std::to_string(uniform(1, 330)));
    // Powers of two, which pass through the first product exactly, with negative exponents.
    texts.push_back(std::to_string(uint64_t{1} << uniform(0, 63)) + "e-" +
                    std::to_string(uniform(1, 400)));
    // 20 to 30 digits, with runs of nines and zeros.
    std::string many = std::to_string(uniform(1, 9)) + digits_of(random, 10);
    many += std::string(static_cast<size_t>(uniform(0, 12)), uniform(0, 1) != 0 ? '9' : '0');
    many += digits_of(random, static_cast<int32_t>(uniform(0, 8)));
    texts.push_back(many + "e" + std::to_string(uniform(-60, 60)));
    texts.push_back("0." + many);
    // Decimal texts near a binary32 tie: the midpoint of a random binary32 value and the next
    // one, written with 9 to 19 significant digits, and its neighbours.
    const auto below_tie = std::bit_cast<float>(static_cast<uint32_t>(uniform(1, 0x7F7FFFFE)));
    texts.push_back(near_tie_text(below_tie, random));
    // Magnitudes at the ends of the binary32 range: 10^-47 to 10^-44 and 10^38 to 10^40.
    const int64_t length = uniform(1, 19);
    const int64_t decade = uniform(0, 1) != 0 ? uniform(-47, -44) : uniform(38, 40);
    texts.push_back(digits_of(random, static_cast<int32_t>(length)) + "e" +
                    std::to_string(decade - length));
    texts.push_back("3.402823" + digits_of(random, static_cast<int32_t>(uniform(0, 12))) + "e38");
    // Magnitudes from just below 10^39 to just above 10^40, and around 10^308 and 10^309.
    texts.push_back(digits_of(random, static_cast<int32_t>(length)) + "e" +
                    std::to_string(uniform(38, 40) - length));
    texts.push_back(digits_of(random, static_cast<int32_t>(length)) + "e" +
                    std::to_string(uniform(307, 309) - length));
    texts.push_back("1" +
                    std::string(static_cast<size_t>(uniform(0, 20)), uniform(0, 1) ? '0' : '9') +
                    "e" + std::to_string(uniform(37, 40)));
    // Anything near the range ends.
    texts.push_back(digits_of(random, static_cast<int32_t>(uniform(1, 25))) + "e" +
                    std::to_string(uniform(-350, 330)));
  }
  for (const std::string& text : texts) {
    for (const std::string& signed_text : {text, "-" + text}) {
      const RealConversion exact = convert_exactly_copy(signed_text);
      ASSERT_NO_FATAL_FAILURE(expect_same(convert(signed_text), exact, signed_text, "shortcuts"));
      ASSERT_NO_FATAL_FAILURE(
          expect_same(exact, convert_by_stages(signed_text), signed_text, "stages"));
    }
  }
}

// Exact products N * 10^E from 2^53 to 2^64, where the 80-bit path is exact and the products
// nearest a binary32 tie decide: the ties themselves written as integers and with their trailing
// zeros as an exponent, their neighbours, and products on both sides of 2^64.
TEST(RealConvert, ExactProductsBelow2To64AgreeWithTheExactPath) {
  std::mt19937_64 random(20261221);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < 2000 * SAMPLE_SCALE; ++i) {
    // A binary32 tie: a 25-bit odd integer times 2^k, from 2^53 to 2^64.
    const uint64_t odd = (uint64_t{1} << 24) | random() % (uint64_t{1} << 24) | 1;
    const uint64_t tie = odd << (29 + random() % 11);
    for (const int64_t step : {-1, 0, 1}) {
      std::string digits = std::to_string(tie + static_cast<uint64_t>(step));
      texts.push_back(digits);
      int32_t zeros = 0;
      while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++zeros;
      }
      texts.push_back(digits + "e" + std::to_string(zeros));
      if (zeros > 0 && digits.size() > 1) {
        texts.push_back(digits.substr(0, 1) + "." + digits.substr(1) + "e" +
                        std::to_string(zeros + static_cast<int32_t>(digits.size()) - 1));
      }
    }
    // Around 2^64: N * 10^E for N near UINT64_MAX / 10^E.
    const auto exponent = static_cast<size_t>(random() % (MAX_DIGITS_IN_64_BITS + 1));
    const uint64_t limit = UINT64_MAX / POWERS_OF_TEN[exponent];
    const uint64_t integer = limit - 2 + random() % 5;
    texts.push_back(std::to_string(integer) + "e" + std::to_string(exponent));
  }
  for (const std::string& text : texts) {
    ASSERT_NO_FATAL_FAILURE(expect_same(convert(text), convert_exactly_copy(text), text, "wide"));
  }
}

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
TEST(RealConvert, DigitValuesFrom2To64AgreeWithTheExactPath) {
  std::mt19937_64 random(20261220);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < 2000 * SAMPLE_SCALE; ++i) {
    const auto below_tie = std::bit_cast<float>(static_cast<uint32_t>(random() % 0x7F7FFFFE) + 1);
    const double tie = (static_cast<double>(below_tie) +
                        static_cast<double>(std::bit_cast<float>(bits_of(below_tie) + 1))) /
                       2;
    const double near = std::bit_cast<double>(bits_of(tie) + random() % 3 - 1);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*e", static_cast<int>(19 + random() % 5), near);
    texts.push_back(text.data());
    // A tie odd * 2^p of 25 bits, from 2^65 up to below 10^24, and h, half a binary64 unit there.
    const int32_t p = 41 + static_cast<int32_t>(random() % 14);
    const uint64_t odd = (uint64_t{1} << 24) | random() % (uint64_t{1} << 24) | 1;
    const Uint128 tie_value = Uint128{odd} << p;
    const Uint128 half_unit = Uint128{1} << (p + 24 - 53);
    for (const Uint128 value : {tie_value + half_unit + 1, tie_value - half_unit + 1}) {
      std::string digits;
      for (Uint128 rest = value; rest != 0; rest /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
      }
      texts.push_back(digits);
    }
  }
  for (const std::string& text : texts) {
    ASSERT_NO_FATAL_FAILURE(expect_same(convert(text), convert_exactly_copy(text), text, "long"));
  }
}

// Texts of every shape the one-pass reading of plain numbers meets or turns away: runs of digits
// around the lengths it reads in one and two words, with leading zeros, 19 and 20 digits in all,
// exponents of one to six digits around the cap, texts around its longest length, and each of
// them with a byte put in, changed or cut off. None is empty.
std::vector<std::string> plain_number_shapes(uint64_t seed, int32_t count) {
  std::mt19937_64 random(seed);
  const auto pick = [&random](int64_t choices) {
    return static_cast<size_t>(random() % static_cast<uint64_t>(choices));
  };
  // Run lengths near the words of eight digits and the 19 digits of 64 bits, and random ones.
  constexpr std::array<int32_t, 14> RUN_LENGTHS = {0, 1, 2, 3, 6, 7, 8, 9, 11, 15, 16, 17, 19, 20};
  const auto run = [&](bool zeros) {
    const int32_t length =
        pick(3) == 0 ? static_cast<int32_t>(pick(22)) : RUN_LENGTHS[pick(RUN_LENGTHS.size())];
    std::string digits = digits_of(random, length);
    if (zeros && !digits.empty()) {
      std::fill_n(digits.begin(), pick(static_cast<int64_t>(digits.size()) + 1), '0');
    }
    return digits;
  };
  constexpr std::string_view SIGNS[] = {"", "", "-", "+"};
  constexpr std::string_view LETTERS[] = {"e", "E", "d", "D", ""};
  constexpr std::string_view EXPONENT_SIGNS[] = {"", "-", "+"};
  constexpr std::string_view EXPONENTS[] = {"0",    "5",    "38",    "45",    "0045", "5200",
                                            "5201", "9999", "10000", "00001", "400",  ""};
  constexpr char ODD_BYTES[] = {' ', 'x', '.', '+', '-', 'e', 'd', '\0', '0', '9', '\t'};
  std::vector<std::string> texts;
  for (int32_t i = 0; i < count; ++i) {
    std::string text(SIGNS[pick(std::size(SIGNS))]);
    text += run(pick(2) == 0);
    if (pick(4) != 0) {
      text += '.';
      text += run(text.find_first_not_of("+-0.") == std::string::npos && pick(2) == 0);
    }
    if (pick(2) == 0) {
      const std::string_view letter = LETTERS[pick(std::size(LETTERS))];
      const std::string_view sign = EXPONENT_SIGNS[pick(std::size(EXPONENT_SIGNS))];
      text += letter;
      text += letter.empty() && sign.empty() ? "-" : sign;
      text += EXPONENTS[pick(std::size(EXPONENTS))];
    }
    switch (pick(6)) {
      case 0:  // a byte put in
        text.insert(pick(static_cast<int64_t>(text.size()) + 1), 1,
                    ODD_BYTES[pick(std::size(ODD_BYTES))]);
        break;
      case 1:  // a byte changed
        if (!text.empty()) {
          text[pick(static_cast<int64_t>(text.size()))] = ODD_BYTES[pick(std::size(ODD_BYTES))];
        }
        break;
      case 2:  // cut off
        text.resize(pick(static_cast<int64_t>(text.size()) + 1));
        break;
      default:
        break;
    }
    if (!text.empty()) {
      texts.push_back(text);
    }
  }
  return texts;
}

// The whole conversion must give what the general path gives.
TEST(RealConvert, PlainNumbersAgreeWithTheGeneralPathOnEveryShape) {
  for (const std::string& text : plain_number_shapes(20261218, 20000 * SAMPLE_SCALE)) {
    ASSERT_NO_FATAL_FAILURE(expect_same(convert(text), convert_exactly_copy(text), text, "plain"));
  }
}

// convert_terminated_real on the text followed by `after`, in a buffer of that size: the
// number's length, checked against the text's (0 or all of it), and the conversion.
TerminatedRealConversion convert_terminated(const std::string& text, std::string_view after) {
  const size_t size = text.size() + after.size();
  const auto buffer = std::make_unique<uint8_t[]>(size);
  std::memcpy(buffer.get(), text.data(), text.size());
  std::memcpy(buffer.get() + text.size(), after.data(), after.size());
  return convert_terminated_real(buffer.get(), buffer.get() + size, '\n');
}

// A plain number followed by its terminator is converted as the text alone is, whatever follows
// the terminator; any other text is left to the general path (length 0), also a plain number
// that ends the bytes without its terminator. No byte past the end is read (AddressSanitizer).
TEST(RealConvert, TerminatedPlainNumbersAgreeWithTheWholeTextsConversion) {
  constexpr std::string_view AFTERS[] = {"\n", "\n7", "\n12345678e5", "\n.5", "\ne", "\n\n"};
  int32_t taken = 0;
  const std::vector<std::string> texts = plain_number_shapes(20261219, 20000 * SAMPLE_SCALE);
  for (const std::string& text : texts) {
    for (const std::string_view after : AFTERS) {
      const TerminatedRealConversion terminated = convert_terminated(text, after);
      if (terminated.length == 0) {
        continue;
      }
      ASSERT_EQ(terminated.length, static_cast<int32_t>(text.size())) << text;
      ASSERT_NO_FATAL_FAILURE(expect_same({terminated.ok, terminated.error, terminated.value},
                                          convert(text), text, "terminated"));
      ++taken;
    }
    ASSERT_EQ(convert_terminated(text, "").length, 0) << text;
  }
  // Most texts are plain numbers: the comparison is made.
  EXPECT_GT(taken, static_cast<int32_t>(texts.size()));
}

// The texts the dialog meets most are taken; values of other forms, numbers followed by another
// byte and numbers too long for the one pass are not.
TEST(RealConvert, TerminatedPlainNumbersAreTheCommonAmountTexts) {
  constexpr std::string_view TAKEN[] = {
      "205695.4", "-3907.375", "6.240517e-5", "5.874476e28", "1e39", "12345678e-30",
      "7",        "+.5",       "5.",          "1D-5",        "1+5",  "1234567890123456.789",
      "1e-0045"};
  constexpr std::string_view LEFT[] = {
      "12345678901234567890", "1e12345", "1e", "1e+", "-", ".", "1.5x", "1.5.3", " 1", "1,", "e5"};
  for (const std::string_view text : TAKEN) {
    EXPECT_EQ(convert_terminated(std::string(text), "\n").length, static_cast<int32_t>(text.size()))
        << text;
  }
  for (const std::string_view text : LEFT) {
    EXPECT_EQ(convert_terminated(std::string(text), "\n").length, 0) << text;
  }
}

}  // namespace
}  // namespace listio
