// convert_real_text on arbitrary value texts, each copied to a heap block of exactly its size
// so that AddressSanitizer catches a read outside it.
//
// Checked on every run, besides no crash and no hang: the result is a finite single-precision
// value or one of the errors 6102, 6103 and 6104. Against a recognizer of the number syntax
// written here: a text that is not a number as a whole never converts, and one that is never
// gives 6103. Against the C library's correctly rounded conversions: a converted value is the
// nearest single-precision value or a neighbour of it (the conversion rounds twice, through an
// 80-bit value and binary64), an integer below 2^53 converts to its nearest value exactly, and
// 6104 and 6102 come only for magnitudes beyond the single-precision and binary64 ranges.
// The text with its sign changed converts to the negated value or fails alike. The contract of
// the shortcuts: the conversion gives what the 80-bit path alone gives, bit for bit. And the
// text followed by a line feed converts, through the one-pass reading of a terminated number, as
// the text does, or is left to the general path.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "listio/real_convert.h"
#include "runtime/message_table.h"

namespace {

using fuzz::check;
using runtime::ErrorCode;

// Longer texts are skipped: an exponent capped at its limit would then be offset by enough
// digits to bring the value back into range, which the capped exponent does not follow.
constexpr size_t MAX_TEXT_LENGTH = 4096;
// Explicit exponents above this are held at the cap by the conversion; compared then only by
// the kind of the result.
constexpr int32_t MAX_DECIMAL_EXPONENT = 5200;
constexpr uint32_t SIGN_BIT = 0x80000000u;
constexpr uint32_t EXPONENT_MASK = 0x7F800000u;
// Integers below this are binary64 values, so that rounding them to single precision once is
// the nearest value.
constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
constexpr uint64_t DECIMAL_BASE = 10;
// The largest binary64 magnitude that still converts: the largest single plus one binary64 unit,
// with a margin of a few units for the conversion's truncations.
constexpr double CONVERTIBLE_LIMIT = 0x1.fffffe0000004p+127;

bool is_digit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}
bool is_sign(uint8_t byte) {
  return byte == '+' || byte == '-';
}
bool is_exponent_letter(uint8_t byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}
bool is_leading_space(uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// A text that is one number as a whole.
struct PlainNumber {
  bool negative = false;
  std::string integer_digits;
  std::string fraction_digits;
  bool exponent_negative = false;
  std::string exponent_digits;
  // The C library's form of the number: sign, digits, point, digits, "e", sign, digits.
  std::string c_text;
};

size_t skip_digits(const uint8_t* text, size_t size, size_t at) {
  while (at < size && is_digit(text[at])) {
    ++at;
  }
  return at;
}

std::string piece(const uint8_t* text, size_t from, size_t to) {
  return {reinterpret_cast<const char*>(text) + from, to - from};
}

// Leading blanks, tabs, CR and LF; an optional sign; digits with an optional point and digits,
// or a point and at least one digit; optionally an exponent letter with an optional sign, or a
// sign alone, and at least one digit. Nothing may follow.
std::optional<PlainNumber> recognize(const uint8_t* text, size_t size) {
  PlainNumber number;
  size_t at = 0;
  while (at < size && is_leading_space(text[at])) {
    ++at;
  }
  if (at < size && is_sign(text[at])) {
    number.negative = text[at] == '-';
    ++at;
  }
  const size_t integer_start = at;
  at = skip_digits(text, size, at);
  number.integer_digits = piece(text, integer_start, at);
  if (at < size && text[at] == '.') {
    const size_t fraction_start = ++at;
    at = skip_digits(text, size, at);
    number.fraction_digits = piece(text, fraction_start, at);
  }
  if (number.integer_digits.empty() && number.fraction_digits.empty()) {
    return std::nullopt;
  }
  if (at < size && (is_exponent_letter(text[at]) || is_sign(text[at]))) {
    if (is_exponent_letter(text[at])) {
      ++at;
    }
    if (at < size && is_sign(text[at])) {
      number.exponent_negative = text[at] == '-';
      ++at;
    }
    const size_t exponent_start = at;
    at = skip_digits(text, size, at);
    if (at == exponent_start) {
      return std::nullopt;
    }
    number.exponent_digits = piece(text, exponent_start, at);
  }
  if (at != size) {
    return std::nullopt;
  }
  number.c_text = number.negative ? "-" : "+";
  number.c_text += number.integer_digits.empty() ? "0" : number.integer_digits;
  number.c_text += '.';
  number.c_text += number.fraction_digits;
  number.c_text += number.exponent_negative ? "e-" : "e+";
  number.c_text += number.exponent_digits.empty() ? "0" : number.exponent_digits;
  return number;
}

// The explicit exponent's magnitude, held at MAX_DECIMAL_EXPONENT + 1 beyond the limit.
int32_t exponent_magnitude(const PlainNumber& number) {
  int32_t value = 0;
  for (const char digit : number.exponent_digits) {
    value = value * static_cast<int32_t>(DECIMAL_BASE) + (digit - '0');
    if (value > MAX_DECIMAL_EXPONENT) {
      return MAX_DECIMAL_EXPONENT + 1;
    }
  }
  return value;
}

// The number's value when it is an integer below 2^53.
std::optional<uint64_t> small_integer(const PlainNumber& number) {
  std::string digits = number.integer_digits + number.fraction_digits;
  int64_t exponent = number.exponent_negative ? -int64_t{exponent_magnitude(number)}
                                              : int64_t{exponent_magnitude(number)};
  exponent -= static_cast<int64_t>(number.fraction_digits.size());
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    return 0;
  }
  digits.erase(0, first);
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (exponent < 0) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char digit : digits) {
    value = value * DECIMAL_BASE + static_cast<uint64_t>(digit - '0');
    if (value >= EXACT_LIMIT) {
      return std::nullopt;
    }
  }
  for (int64_t i = 0; i < exponent; ++i) {
    value *= DECIMAL_BASE;
    if (value >= EXACT_LIMIT) {
      return std::nullopt;
    }
  }
  return value;
}

uint32_t float_bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

// Either conversion of a copy of exactly `size` bytes on the heap: a read beyond them is caught.
listio::RealConversion convert(
    const uint8_t* bytes, size_t size,
    listio::RealConversion (*conversion)(const uint8_t*, int32_t) = listio::convert_real_text) {
  const std::unique_ptr<uint8_t[]> text(new uint8_t[size]);
  std::memcpy(text.get(), bytes, size);
  return conversion(text.get(), static_cast<int32_t>(size));
}

bool same(const listio::RealConversion& a, const listio::RealConversion& b) {
  return a.ok == b.ok && (a.ok ? float_bits(a.value) == float_bits(b.value) : a.error == b.error);
}

// convert_terminated_real on the text followed by a line feed and a digit, in a block of that
// size, and on the text alone: when it takes a number, the number ends at the first line feed
// and converts as the text up to it does (all of the text when it holds no line feed); without
// a line feed after the number nothing is taken.
void check_terminated(const uint8_t* bytes, size_t size, const listio::RealConversion& result) {
  const std::unique_ptr<uint8_t[]> text(new uint8_t[size + 2]);
  std::memcpy(text.get(), bytes, size);
  text[size] = '\n';
  text[size + 1] = '7';
  const listio::RealConversion terminated =
      listio::convert_terminated_real(text.get(), text.get() + size + 2, '\n');
  const auto* feed = static_cast<const uint8_t*>(std::memchr(text.get(), '\n', size + 1));
  const auto before_feed = static_cast<size_t>(feed - text.get());
  check(terminated.length == 0 || static_cast<size_t>(terminated.length) == before_feed,
        "a terminated number ends elsewhere than at the first line feed");
  if (terminated.length != 0) {
    const listio::RealConversion expected =
        before_feed == size ? result : convert(bytes, before_feed);
    check(same({terminated.ok, terminated.error, terminated.value}, expected),
          "a terminated number converts otherwise than its text");
  }
  check(listio::convert_terminated_real(text.get(), text.get() + size, '\n').length == 0 ||
            before_feed < size,
        "a number without its terminator is taken");
}

void check_against_c_library(const PlainNumber& number, const listio::RealConversion& result) {
  const std::string digits = number.integer_digits + number.fraction_digits;
  if (exponent_magnitude(number) > MAX_DECIMAL_EXPONENT) {
    // The text is too short for its other digits to bring such an exponent back into range.
    if (digits.find_first_not_of('0') == std::string::npos) {
      return;  // zero digits: zero, or an overflow of the exponent alone
    }
    if (number.exponent_negative) {
      check(result.ok && (float_bits(result.value) & ~SIGN_BIT) == 0,
            "a value below 10^-1000 is not zero");
    } else {
      check(!result.ok && result.error == ErrorCode::REAL_INDEFINITE,
            "a value above 10^1000 does not give 6102");
    }
    return;
  }
  const double nearest_double = std::strtod(number.c_text.c_str(), nullptr);
  if (!result.ok) {
    if (result.error == ErrorCode::REAL_MATH_OVERFLOW) {
      check(std::fabs(nearest_double) >= FLT_MAX, "6104 for a value within the single range");
    } else {
      check(std::fabs(nearest_double) >= DBL_MAX, "6102 for a value within the binary64 range");
    }
    return;
  }
  check(std::fabs(nearest_double) <= CONVERTIBLE_LIMIT, "a value beyond the single range converts");
  const uint32_t nearest = float_bits(std::strtof(number.c_text.c_str(), nullptr));
  const uint32_t actual = float_bits(result.value);
  check((actual & SIGN_BIT) == (nearest & SIGN_BIT), "the converted value has the wrong sign");
  const int64_t distance = int64_t{actual & ~SIGN_BIT} - int64_t{nearest & ~SIGN_BIT};
  check(distance >= -1 && distance <= 1,
        "the converted value is neither the nearest value nor a neighbour of it");
  if (const std::optional<uint64_t> integer = small_integer(number)) {
    float expected = static_cast<float>(static_cast<double>(*integer));
    if (number.negative) {
      expected = -expected;
    }
    check(actual == float_bits(expected), "an integer below 2^53 does not convert exactly");
  }
}

void check_negation(const uint8_t* data, size_t size, const listio::RealConversion& result) {
  size_t at = 0;
  while (at < size && is_leading_space(data[at])) {
    ++at;
  }
  if (at == size) {
    return;
  }
  std::string flipped(reinterpret_cast<const char*>(data), size);
  if (is_sign(data[at])) {
    flipped[at] = data[at] == '-' ? '+' : '-';
  } else if (is_digit(data[at]) || data[at] == '.') {
    flipped.insert(at, 1, '-');
  } else {
    return;
  }
  const listio::RealConversion other =
      convert(reinterpret_cast<const uint8_t*>(flipped.data()), flipped.size());
  check(other.ok == result.ok, "the negated text converts differently");
  if (result.ok) {
    check(float_bits(other.value) == (float_bits(result.value) ^ SIGN_BIT),
          "the negated text does not give the negated value");
  } else {
    check(other.error == result.error, "the negated text fails with another error");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > MAX_TEXT_LENGTH) {
    return 0;
  }
  const listio::RealConversion result = convert(data, size);
  check(same(result, convert(data, size, listio::convert_real_text_exactly)),
        "a shortcut differs from the exact conversion");
  if (result.ok) {
    check((float_bits(result.value) & EXPONENT_MASK) != EXPONENT_MASK,
          "a converted value is not finite");
  } else {
    check(result.error == ErrorCode::REAL_INDEFINITE || result.error == ErrorCode::INVALID_REAL ||
              result.error == ErrorCode::REAL_MATH_OVERFLOW,
          "an error other than 6102, 6103 and 6104");
  }
  const std::optional<PlainNumber> number = recognize(data, size);
  if (number) {
    check(result.ok || result.error != ErrorCode::INVALID_REAL,
          "a number as a whole is refused as invalid");
    check_against_c_library(*number, result);
  } else {
    check(!result.ok, "a text that is not a number converts");
  }
  check_negation(data, size, result);
  check_terminated(data, size, result);
  return 0;
}
