// The same bytes on every machine: generated sessions run through the program of another
// build (DOLLAR_EURO_PROGRAM, behind DOLLAR_EURO_WRAPPER: an emulator or the Wine loader)
// and through this machine's program, which must agree on every byte of standard output and
// standard error and on the way they end.
//
// The sessions come from a fixed seed and stress what a port can get wrong: the conversion
// of numbers near a binary32 tie and near the limits of the range, subnormals, repeat counts
// and null values, long runs of blanks and of blank lines, and lines around the size of one
// record (130 to 133 bytes).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/session_runner.h"
#include "tests/support/escaped.h"

namespace {

constexpr int SESSIONS = 300;
constexpr std::uint64_t SEED = 0x5eed'd011'a7e0'0019;

// A small generator of its own (SplitMix64), so that the sessions do not depend on the
// standard library's distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    state_ += 0x9e37'79b9'7f4a'7c15;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xbf58'476d'1ce4'e5b9;
    z = (z ^ (z >> 27U)) * 0x94d0'49bb'1331'11eb;
    return z ^ (z >> 31U);
  }
  // A number from 0 to `count` - 1.
  std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }
  bool chance(std::size_t one_in) { return below(one_in) == 0; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

std::string printed(const char* format, int precision, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, precision, value);
  return text;
}

// A value halfway between two neighbouring binary32 values (exact in binary64), written with
// a few or many digits, or a hair either side of it.
std::string near_a_tie(Random& random, std::uint32_t first_bits, std::uint32_t bits_below) {
  const auto bits = static_cast<std::uint32_t>(first_bits + random.below(bits_below));
  const auto low = static_cast<double>(std::bit_cast<float>(bits));
  const auto high = static_cast<double>(std::bit_cast<float>(bits + 1));
  double value = (low + high) / 2;
  if (random.chance(3)) {
    value = std::nextafter(value, random.chance(2) ? 0.0 : high * 2);
  }
  static constexpr int DIGITS[] = {8, 9, 10, 12, 17, 25, 40};
  return printed(random.chance(2) ? "%.*e" : "%.*E", random.pick(DIGITS) - 1, value);
}

// Texts at and around the ends of the range, each side of the largest finite value and of
// the largest euro amount whose dollar value is finite, the smallest normal and subnormal
// values and the halfway point below the smallest subnormal.
constexpr std::string_view LIMITS[] = {
    "3.4028234e38",
    "3.40282347E+38",
    "3.4028235e38",
    "3.40282356e38",
    "3.4028235677973366e38",
    "3.40282357e38",
    "2.7464275E38",
    "2.7464276e38",
    "2.7464277E38",
    "1.17549435e-38",
    "1.1754942e-38",
    "1.1754943508222875e-38",
    "1.401298464324817e-45",
    "1.4e-45",
    "7.006492321624085e-46",
    "7.0064923216240854e-46",
    "7.00649232162409e-46",
    "7e-46",
    "1e-46",
    "1e38",
    "1e39",
    "1d308",
    "1e309",
    "0",
    "-0",
    "0.0e-999",
    "4.9406564584124654e-324",
    "1.0000000596046448",
    "16777217",
    "0.1",
};

std::string a_limit(Random& random) {
  std::string text(random.pick(LIMITS));
  if (random.chance(3) && text != "0") {
    text.insert(0, "-");
  }
  return text;
}

std::string an_amount(Random& random) {
  constexpr std::uint32_t SMALLEST_NORMAL_BITS = 0x0080'0000;
  // Normal values below the top binades, whose euro values would overflow at once.
  constexpr std::uint32_t NORMAL_BITS = 0x7e00'0000 - SMALLEST_NORMAL_BITS;
  switch (random.below(6)) {
    case 0:
    case 1:
      return near_a_tie(random, SMALLEST_NORMAL_BITS, NORMAL_BITS);
    case 2:
      return near_a_tie(random, 0, SMALLEST_NORMAL_BITS);  // subnormal ties
    case 3: {
      static constexpr int DIGITS[] = {3, 6, 9, 17};
      const auto subnormal = static_cast<double>(
          std::bit_cast<float>(static_cast<std::uint32_t>(1 + random.below(0x007f'ffff))));
      return printed("%.*g", random.pick(DIGITS), subnormal);
    }
    case 4:
      return a_limit(random);
    default:
      return std::to_string(random.below(100'000)) + "." + std::to_string(random.below(1000));
  }
}

std::string blanks(Random& random, std::size_t longest) {
  std::string run;
  const std::size_t length = random.below(longest + 1);
  for (std::size_t i = 0; i < length; ++i) {
    run += random.chance(8) ? '\t' : ' ';
  }
  return run;
}

// The value in a line of exactly `length` bytes before its line end, blanks around it.
std::string padded_to(Random& random, const std::string& value, std::size_t length) {
  if (value.size() >= length) {
    return value;
  }
  const std::size_t before = random.below(length - value.size() + 1);
  return std::string(before, ' ') + value + std::string(length - value.size() - before, ' ');
}

// One input line holding `value` in one of the forms the reader takes, with its line end.
std::string line_with(Random& random, const std::string& value) {
  std::string line;
  switch (random.below(8)) {
    case 0:  // a long run of blanks on each side
      line = blanks(random, 400) + value + blanks(random, 400);
      break;
    case 1:  // blank and empty lines before the value
      for (std::size_t i = random.below(40); i > 0; --i) {
        line += blanks(random, 20) + "\n";
      }
      line += value;
      break;
    case 2: {  // 130 to 133 bytes, about the size of one record
      line = padded_to(random, value, 130 + random.below(4));
      break;
    }
    case 3:  // a repeat count
      line = std::to_string(1 + random.below(3)) + "*" + value;
      break;
    case 4:  // a value with the rest of the line after a separator
      line = value + random.pick({", 5", " / 7", ",,", " 2*3"});
      break;
    default:
      line = blanks(random, 3) + value;
  }
  return line + (random.chance(4) ? "\r\n" : "\n");
}

// A null value: the amount keeps what the previous step read.
std::string null_value_line(Random& random) {
  static constexpr std::string_view NULLS[] = {",", " , 9", "2*", "1*,", "/"};
  return std::string(random.pick(NULLS)) + "\n";
}

std::string generated_session(int index) {
  Random random(SEED + static_cast<std::uint64_t>(index));
  std::string input;
  for (std::size_t step = 1 + random.below(12); step > 0; --step) {
    static constexpr std::string_view ANSWERS[] = {"d", "e", "'d'", "\"e\"", "d,x", "1*e"};
    input += line_with(
        random, std::string(random.chance(3) ? random.pick(ANSWERS) : random.pick({"d", "e"})));
    input += random.chance(10) ? null_value_line(random) : line_with(random, an_amount(random));
  }
  return input + (random.chance(6) ? "" : "x\n");
}

e2e::SessionSetup session_setup(int index, bool direct) {
  e2e::SessionSetup setup;
  setup.program = DOLLAR_EURO_PROGRAM;
  setup.direct = direct;
  setup.input = index % 2 == 0 ? e2e::InputKind::FILE : e2e::InputKind::PIPE;
  setup.output = e2e::OutputKind::PIPE;
  setup.input_bytes = generated_session(index);
  return setup;
}

class GeneratedSession : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedSession, GivesTheBytesOfThisMachinesProgram) {
  const e2e::SessionResult expected = e2e::run_session(session_setup(GetParam(), true));
  const e2e::SessionResult result = e2e::run_session(session_setup(GetParam(), false));
  ASSERT_EQ(expected.harness_error, "");
  ASSERT_EQ(result.harness_error, "");
  SCOPED_TRACE("input: \"" + test_support::escaped(generated_session(GetParam())) + "\"");
  ASSERT_TRUE(expected.exited && !expected.timed_out);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(test_support::escaped(result.standard_output),
            test_support::escaped(expected.standard_output));
  EXPECT_EQ(test_support::escaped(result.standard_error),
            test_support::escaped(expected.standard_error));
  EXPECT_TRUE(result.exited) << "killed by signal " << result.signal_number;
  EXPECT_EQ(result.exit_status, expected.exit_status);
}

INSTANTIATE_TEST_SUITE_P(SameBytes, GeneratedSession, ::testing::Range(0, SESSIONS));

}  // namespace
