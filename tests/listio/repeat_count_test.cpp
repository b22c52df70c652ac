/*
 * Feeds a table of texts to the repeat count parser and checks each result against its row. A row
 * expects either a signed 32-bit count or a refusal with one particular error code. One loop runs
 * the rows in order, tracing the text so that a failure names its row.
 */
#include "listio/repeat_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using runtime::ErrorCode;

// `count` selects the check: with std::nullopt the text must be refused with `error`, otherwise
// `error` is ignored.
struct CountCase {
  const char* text;
  std::optional<int32_t> count;
  ErrorCode error;
};

constexpr ErrorCode NO_ERROR = ErrorCode::INVALID_INTEGER;  // unused when a count is expected

// Radix 10 keeps the signed limit, so 10#2147483648 overflows, while 16#FFFFFFFF still fits in 32
// bits. A sign before the radix applies to the value: -16#2 gives -2.
const CountCase CASES[] = {
    {"3", 3, NO_ERROR},
    {"+12", 12, NO_ERROR},
    {"-2", -2, NO_ERROR},
    {"", 0, NO_ERROR},
    {"0", 0, NO_ERROR},
    {"2147483647", 2147483647, NO_ERROR},
    {"-2147483648", INT32_MIN, NO_ERROR},
    {"-2147483647", -2147483647, NO_ERROR},
    {"2147483648", std::nullopt, ErrorCode::INTEGER_OVERFLOW},
    {"21474836470", std::nullopt, ErrorCode::INTEGER_OVERFLOW},
    {"99999999999", std::nullopt, ErrorCode::INTEGER_OVERFLOW},
    {"7\x1a", 7, NO_ERROR},  // Ctrl-Z ends the count
    {"d", std::nullopt, ErrorCode::INVALID_INTEGER},
    {"1.5", std::nullopt, ErrorCode::INVALID_INTEGER},
    {"16#A", 10, NO_ERROR},
    {"16#a", 10, NO_ERROR},
    {"#FF", 255, NO_ERROR},  // an empty radix means 16
    {"0#10", 16, NO_ERROR},  // so does a zero one
    {"2#101", 5, NO_ERROR},
    {"36#Z", 35, NO_ERROR},
    {"10#2147483647", 2147483647, NO_ERROR},
    {"10#2147483648", std::nullopt, ErrorCode::INTEGER_OVERFLOW},
    {"16#FFFFFFFF", -1, NO_ERROR},  // the unsigned value taken as signed
    {"16#100000000", std::nullopt, ErrorCode::INTEGER_OVERFLOW},
    {"2#11111111111111111111111111111111", -1, NO_ERROR},
    {"-16#2", -2, NO_ERROR},
    {"16#G", std::nullopt, ErrorCode::INVALID_INTEGER},
    {"8#8", std::nullopt, ErrorCode::INVALID_INTEGER},
    {"16#1\x1a", std::nullopt, ErrorCode::INVALID_INTEGER},  // only the end ends a radix part
    {"16#1#2", std::nullopt, ErrorCode::MULTIPLE_RADIX_SPECIFIERS},
    {"1#1", std::nullopt, ErrorCode::ILLEGAL_RADIX_SPECIFIER},
    {"37#1", std::nullopt, ErrorCode::ILLEGAL_RADIX_SPECIFIER},
    {"99999#1", std::nullopt, ErrorCode::ILLEGAL_RADIX_SPECIFIER},
};

TEST(RepeatCount, ReadsDecimalAndRadixCountsAndRefusesTheRest) {
  for (const CountCase& c : CASES) {
    // Supplies the length the parser needs; for "" it passes length 0 with a non-null pointer.
    const std::string text = c.text;
    SCOPED_TRACE(text);
    const listio::RepeatCount result = listio::parse_repeat_count(
        reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    if (c.count.has_value()) {
      // A wrong `ok` ends the whole test here, leaving later rows unchecked.
      ASSERT_TRUE(result.ok);
      EXPECT_EQ(result.count, *c.count);
    } else {
      ASSERT_FALSE(result.ok);
      // Compared as int so that a mismatch prints readable numbers.
      EXPECT_EQ(static_cast<int>(result.error), static_cast<int>(c.error));
    }
  }
}

}  // namespace
