#pragma once

// Helpers shared by the tests of the conversion's stages: texts copied to buffers of exactly
// their size (so that the address sanitizer catches a read past the end), the reading forced
// through the general digit stage and the stored digits it keeps, bit patterns, test names and
// printed extended values.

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
#include <vector>

#include "listio/extended_real.h"
#include "listio/number_reader.h"
#include "listio/real_convert.h"
#include "tests/support/sanitizers.h"

namespace test_support {

using listio::DecimalNumber;
using listio::ExtendedReal;
using listio::RealConversion;
using listio::Uint128;
using listio::detail::ScanResult;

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

// listio::read_number with the digits stage in its general form alone, without its front: the
// reading that the front must agree with.
inline const uint8_t* read_number_generally(const uint8_t* text, const uint8_t* text_end,
                                            DecimalNumber& number) {
  const uint8_t* const at = listio::read_sign(text, number.negative);
  const uint8_t* const digits_end = listio::read_digits(at, text_end, number);
  return digits_end == nullptr ? nullptr
                               : listio::read_exponent(digits_end, text_end, number.exponent);
}

// listio::read_text, the same way.
inline DecimalNumber read_text_generally(const uint8_t* text, int32_t length) {
  const uint8_t* const text_end = text + length;
  const uint8_t* const at = listio::skip_blanks(text, text_end);
  DecimalNumber number{};
  if (at != text_end) {
    number.whole = read_number_generally(at, text_end, number) == text_end;
  }
  return number;
}

// A copy of the text, which it keeps (the scan points into it), read by stages as
// read_text_generally reads it: the general digit stage's scan with its stored digits as values,
// the signed explicit exponent, the sign, and the end of the number as an offset (0 when no digit
// was found).
struct Scanned {
  std::unique_ptr<uint8_t[]> text;
  ScanResult result;
  std::vector<uint8_t> digits;
  int64_t exponent = 0;
  bool negative = false;
  int32_t end = 0;
};

inline Scanned scan(std::string_view text) {
  Scanned scanned;
  scanned.text = std::make_unique<uint8_t[]>(text.size());
  std::memcpy(scanned.text.get(), text.data(), text.size());
  const uint8_t* const text_end = scanned.text.get() + text.size();
  const uint8_t* at = listio::skip_blanks(scanned.text.get(), text_end);
  if (at != text_end) {
    at = listio::read_sign(at, scanned.negative);
  }
  scanned.result = listio::detail::scan_digits(at, text_end);
  const ScanResult& number = scanned.result;
  if (number.digits_found) {
    scanned.end = static_cast<int32_t>(
        listio::read_exponent(number.end, text_end, scanned.exponent) - scanned.text.get());
  }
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

// Texts of every shape the front of the digits stage meets or turns away: runs of digits
// around the lengths it reads in one and two words, with leading zeros, 19 and 20 digits in all,
// exponents of one to six digits around the cap, texts around its longest length, and each of
// them with a byte put in, changed or cut off. None is empty.
inline std::vector<std::string> plain_number_shapes(uint64_t seed, int32_t count) {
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

}  // namespace test_support
