#pragma once

// Helpers shared by the tests of the conversion's stages: texts copied to buffers of exactly
// their size (so that the address sanitizer catches a read past the end), the stored digits of a
// scan, bit patterns, test names and printed extended values.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "listio/extended_real.h"
#include "listio/number_reader.h"
#include "listio/real_convert.h"
#include "tests/support/sanitizers.h"

namespace test_support {

using listio::ExtendedReal;
using listio::RealConversion;
using listio::ScanResult;
using listio::Uint128;

inline constexpr int32_t SAMPLE_SCALE = SANITIZED ? 1 : 10;

inline constexpr uint16_t BIAS = listio::EXTENDED_EXPONENT_BIAS;
inline constexpr uint64_t LEADING = listio::EXTENDED_LEADING_BIT;

// Converts a copy of the text in a buffer of exactly its length, so that a read past the end
// is caught by the address sanitizer.
inline RealConversion convert(std::string_view text) {
  const auto buffer = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  return listio::convert_real_text(buffer.get(), static_cast<int32_t>(text.size()));
}

// The scan of a copy of the text, which it keeps (the result points into it), with its stored
// digits as values.
struct Scanned {
  std::unique_ptr<uint8_t[]> text;
  ScanResult result;
  std::vector<uint8_t> digits;
};

inline Scanned scan(std::string_view text) {
  Scanned scanned;
  scanned.text = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(scanned.text.get(), text.data(), text.size());
  scanned.result = listio::scan_number(scanned.text.get(), static_cast<int32_t>(text.size()));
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
inline Uint128 integer_of(const std::vector<uint8_t>& digits) {
  Uint128 integer = 0;
  for (const uint8_t digit : digits) {
    integer = integer * 10 + digit;
  }
  return integer;
}

inline uint32_t bits_of(float value) {
  return std::bit_cast<uint32_t>(value);
}
inline uint64_t bits_of(double value) {
  return std::bit_cast<uint64_t>(value);
}

// A test name made of letters, digits and underscores only.
inline std::string name_for(std::string_view text) {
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

inline RealConversion convert_exactly_copy(std::string_view text) {
  const auto buffer = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  return listio::convert_real_text_exactly(buffer.get(), static_cast<int32_t>(text.size()));
}

inline void expect_same(const RealConversion& result, const RealConversion& expected,
                        const std::string& text, const char* what) {
  ASSERT_EQ(result.ok, expected.ok) << what << ": " << text;
  if (expected.ok) {
    ASSERT_EQ(bits_of(result.value), bits_of(expected.value)) << what << ": " << text;
  } else {
    ASSERT_EQ(result.error, expected.error) << what << ": " << text;
  }
}

inline std::string extended_text(const ExtendedReal& x) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "{0x%016llx, 0x%04x, %u}",
                static_cast<unsigned long long>(x.high), x.low, x.exponent);
  return text.data();
}

inline std::string digits_of(std::mt19937_64& random, int32_t count) {
  std::string digits;
  for (int32_t i = 0; i < count; ++i) {
    digits += static_cast<char>('0' + random() % 10);
  }
  return digits;
}

// The midpoint between `value` and the next binary32 value, with 9 to 19 significant digits
// (rounded down, possibly one unit off), in the form digits "e" exponent.
inline std::string near_tie_text(float value, std::mt19937_64& random) {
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

}  // namespace test_support
