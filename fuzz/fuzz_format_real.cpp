// format_real on arbitrary bit patterns, compared with the exact reference of the tests: the
// first four bytes of the input are the pattern, little-endian. A finite value must give the
// reference's text; a non-finite one its special text padded with periods.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "listio/byte_order.h"
#include "listio/float_traits.h"
#include "listio/real_format.h"
#include "tests/support/real_format_reference.h"

namespace {

constexpr size_t PATTERN_BYTES = 4;
using listio::BYTE_BITS;
using listio::FLOAT_FRACTION_MASK;
using listio::FLOAT_INFINITY_BITS;
using listio::FLOAT_QUIET_BIT;
// The NaN that an invalid operation gives.
constexpr uint32_t DEFAULT_NAN = listio::FLOAT_SIGN_BIT | FLOAT_INFINITY_BITS | FLOAT_QUIET_BIT;
constexpr size_t NON_FINITE_LENGTH = 13;
constexpr size_t SHORTEST_FINITE = 8;

// The text of an infinity or a NaN, from its bits alone.
std::string non_finite_text(uint32_t bits) {
  std::string text;
  if ((bits & FLOAT_FRACTION_MASK) == 0) {
    text = "1#INF";
  } else if (bits == DEFAULT_NAN) {
    text = "1#IND";
  } else if ((bits & FLOAT_QUIET_BIT) != 0) {
    text = "1#QNAN";
  } else {
    text = "1#SNAN";
  }
  text.resize(NON_FINITE_LENGTH, '.');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < PATTERN_BYTES) {
    return 0;
  }
  uint32_t bits = 0;
  for (size_t i = 0; i < PATTERN_BYTES; ++i) {
    bits |= uint32_t{data[i]} << (BYTE_BITS * i);
  }
  const float value = std::bit_cast<float>(bits);
  const listio::RealText text = listio::format_real(value);
  const std::string actual = text.text();
  const bool finite = (bits & FLOAT_INFINITY_BITS) != FLOAT_INFINITY_BITS;
  const std::string expected =
      finite ? test_support::reference_format(bits) : non_finite_text(bits);
  if (actual != expected) {
    std::fprintf(stderr, "bits 0x%08X: format_real gives \"%.*s\", the reference \"%s\"\n", bits,
                 static_cast<int>(actual.size()), actual.data(), expected.c_str());
    fuzz::fail("format_real differs from the reference");
  }
  fuzz::check(actual.size() >= SHORTEST_FINITE &&
                  actual.size() <= static_cast<size_t>(listio::VALUE_FIELD_WIDTH),
              "the text does not fit its field");
  return 0;
}
