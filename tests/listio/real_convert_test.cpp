#include "listio/real_convert.h"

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

using runtime::ErrorCode;
using test_support::bits_of;
using test_support::convert;
using test_support::convert_exactly_copy;
using test_support::digits_of;
using test_support::expect_same;
using test_support::name_for;
using test_support::near_tie_text;
using test_support::plain_number_shapes;
using test_support::SAMPLE_SCALE;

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
// The whole conversion against its stages.

// The conversion put together from the stage functions, step by step, with the checks written
// out again and the rounding to single precision left to the hardware.
RealConversion convert_by_stages(std::string_view text) {
  const auto buffer = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  const auto length = static_cast<int32_t>(text.size());
  const test_support::Scanned number = test_support::scan(text);
  const bool digits_found = number.result.digits_found;
  bool overflow = false;
  double magnitude = 0.0;
  if (digits_found) {
    const detail::SignificantDigits digits = detail::cut_digits(number.result);
    const int64_t exponent = digits.exponent + number.exponent;
    if (digits.count > 0) {
      if (exponent > MAX_DECIMAL_EXPONENT) {
        overflow = true;
      } else if (exponent >= -MAX_DECIMAL_EXPONENT) {
        const DoubleResult rounded = round_to_double(scale_by_power_of_ten(
            digits_to_extended(digits.integer), static_cast<int32_t>(exponent)));
        overflow = rounded.status == DoubleStatus::OVERFLOW;
        magnitude = rounded.value;
      }
    }
  }
  RealConversion result;
  if (overflow) {
    result.error = ErrorCode::REAL_INDEFINITE;
  } else if (!digits_found || number.end != length) {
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

// The shortcuts against the exact path, and the exact path against its stages.
// One loop per kind of input, its complexity count raised by the branches of the ASSERT macros.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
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

// The whole conversion, the front of the reading and the shortcuts included, must give what the
// exact path gives.
TEST(RealConvert, PlainNumbersAgreeWithTheGeneralPathOnEveryShape) {
  for (const std::string& text : plain_number_shapes(20261218, 20000 * SAMPLE_SCALE)) {
    ASSERT_NO_FATAL_FAILURE(expect_same(convert(text), convert_exactly_copy(text), text, "plain"));
  }
}

// convert_terminated_real on the text followed by `after`, in a buffer of that size: the
// number's length, checked against the text's (0 or all of it), and the conversion.
RealConversion convert_terminated(const std::string& text, std::string_view after) {
  const size_t size = text.size() + after.size();
  const auto buffer = std::make_unique<uint8_t[]>(size);
  std::memcpy(buffer.get(), text.data(), text.size());
  std::memcpy(buffer.get() + text.size(), after.data(), after.size());
  return convert_terminated_real(buffer.get(), buffer.get() + size, '\n');
}

// A number followed by its terminator is converted as the text alone is, whatever follows the
// terminator; any other text is left to the general path (length 0), also a number that ends
// the bytes without its terminator. No byte past the end is read (AddressSanitizer).
// One loop per kind of input, its complexity count raised by the branches of the ASSERT macros.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(RealConvert, TerminatedPlainNumbersAgreeWithTheWholeTextsConversion) {
  constexpr std::string_view AFTERS[] = {"\n", "\n7", "\n12345678e5", "\n.5", "\ne", "\n\n"};
  int32_t taken = 0;
  const std::vector<std::string> texts = plain_number_shapes(20261219, 20000 * SAMPLE_SCALE);
  for (const std::string& text : texts) {
    for (const std::string_view after : AFTERS) {
      const RealConversion terminated = convert_terminated(text, after);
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

// Numbers followed by the terminator are taken, the texts the dialog meets most and long ones
// alike; values of other forms and numbers followed by another byte are not.
TEST(RealConvert, TerminatedPlainNumbersAreTheCommonAmountTexts) {
  constexpr std::string_view TAKEN[] = {
      "205695.4", "-3907.375", "6.240517e-5",          "5.874476e28", "1e39",
      "7",        "+.5",       "1234567890123456.789", "5.",          "1D-5",
      "1+5",      "1e-0045",   "12345678901234567890", "1e12345",     "12345678e-30"};
  constexpr std::string_view LEFT[] = {"1e", "1e+", "-", ".", "1.5x", "1.5.3", " 1", "1,", "e5"};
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
