// Standard input and output on pipes that deliver slowly: a writer that sends a line in pieces,
// and descriptors left non-blocking by another program. Whatever the timing, a session gives
// the same bytes and the same status as the same input read from a file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/session_runner.h"
#include "tests/support/escaped.h"

namespace {

using e2e::InputKind;
using e2e::OutputKind;
using std::chrono::milliseconds;

// A session's input with the place of one piece boundary marked by '|'.
struct SplitInput {
  const char* name;
  std::string_view marked;
};

const std::vector<SplitInput>& split_inputs() {
  static const std::vector<SplitInput> inputs = {
      {"InsideAnAmount", "d\n1668|87\nd\n5\nx\n"},
      {"InsideADecimalAmount", "d\n1234|.5\ne\n12.|5\nx\n"},
      {"InsideAnAnswer", "  |  d\n100\n|e\n100\nx\n"},
      {"InsideAQuotedValue", "'|e'\n100\n\"d|\"\n'1|00'\nx\n"},
      {"InsideARepeatCount", "1|*d\n1*1|00\n2|*e 5\n1000\nx\n"},
      {"AtTheEndOfTheInput", "d\n100\ne\n12|.5"},
      {"AtTheEndOfAnAnswer", "d\n100\nd|"},
      {"BeforeTheLineEnd", "d\n5|\nx\n"},
  };
  return inputs;
}

std::string without_mark(std::string_view marked) {
  std::string bytes;
  for (const char byte : marked) {
    if (byte != '|') {
      bytes += byte;
    }
  }
  return bytes;
}

e2e::SessionSetup setup_for(InputKind input, std::string bytes) {
  e2e::SessionSetup setup;
  setup.program = DOLLAR_EURO_PROGRAM;
  setup.input = input;
  setup.output = OutputKind::PIPE;
  setup.input_bytes = std::move(bytes);
  return setup;
}

// Runs `setup` and expects exactly what the reference run gave.
void expect_same_session(const e2e::SessionSetup& setup, const e2e::SessionResult& reference) {
  const e2e::SessionResult result = e2e::run_session(setup);
  ASSERT_EQ(result.harness_error, "");
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(test_support::escaped(result.standard_output),
            test_support::escaped(reference.standard_output));
  EXPECT_EQ(test_support::escaped(result.standard_error),
            test_support::escaped(reference.standard_error));
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, reference.exit_status);
}

// Piece sizes that cut `size` bytes into random pieces of 1 to 9 bytes.
std::vector<std::size_t> random_pieces(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<std::size_t> length(1, 9);
  std::vector<std::size_t> pieces;
  for (std::size_t covered = 0; covered < size;) {
    pieces.push_back(length(generator));
    covered += pieces.back();
  }
  return pieces;
}

class PipeInPieces : public ::testing::TestWithParam<SplitInput> {};

TEST_P(PipeInPieces, GivesWhatTheSameBytesGiveFromAFile) {
  const std::string bytes = without_mark(GetParam().marked);
  const e2e::SessionResult reference = e2e::run_session(setup_for(InputKind::FILE, bytes));
  ASSERT_EQ(reference.harness_error, "");

  SCOPED_TRACE("written at once");
  expect_same_session(setup_for(InputKind::PIPE, bytes), reference);

  {
    SCOPED_TRACE("cut at the mark, with a pause the program reads in");
    e2e::SessionSetup setup = setup_for(InputKind::PIPE, bytes);
    setup.input_pieces = {GetParam().marked.find('|')};
    setup.piece_pause = milliseconds(150);
    expect_same_session(setup, reference);
  }
  {
    SCOPED_TRACE("one byte at a time");
    e2e::SessionSetup setup = setup_for(InputKind::PIPE, bytes);
    setup.input_pieces.assign(bytes.size(), 1);
    setup.piece_pause = milliseconds(3);
    expect_same_session(setup, reference);
  }
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("random pieces, seed " + std::to_string(seed));
    e2e::SessionSetup setup = setup_for(InputKind::PIPE, bytes);
    setup.input_pieces = random_pieces(bytes.size(), seed);
    setup.piece_pause = milliseconds(2);
    expect_same_session(setup, reference);
  }
}

INSTANTIATE_TEST_SUITE_P(PipeDelivery, PipeInPieces, ::testing::ValuesIn(split_inputs()),
                         [](const ::testing::TestParamInfo<SplitInput>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A line longer than one read (132 bytes) that arrives in pieces is still one line.
TEST(PipeDelivery, LongLineInPiecesIsOneLine) {
  const std::string bytes = "d\n" + std::string(200, ' ') + "15" + std::string(100, ' ') + "\nx\n";
  const e2e::SessionResult reference = e2e::run_session(setup_for(InputKind::FILE, bytes));
  e2e::SessionSetup setup = setup_for(InputKind::PIPE, bytes);
  setup.input_pieces = random_pieces(bytes.size(), 7);
  setup.piece_pause = milliseconds(1);
  expect_same_session(setup, reference);
}

// Many conversions: far more output than a pipe holds.
std::string many_conversions() {
  std::string bytes;
  for (int i = 0; i < 2000; ++i) {
    bytes += "d\n" + std::to_string(i) + "\n";
  }
  return bytes + "x\n";
}

// Non-blocking descriptors are waited for by poll, or, where poll fails (a sandbox forbids it),
// by pauses between the tries: nothing is lost either way, and an empty pipe is no failed read.
class NonBlocking : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !e2e::wrapper_from_environment().empty()) {
      GTEST_SKIP() << "a wrapper may need poll itself";
    }
  }
};

TEST_P(NonBlocking, OutputToASlowReaderLosesNothing) {
  const std::string bytes = many_conversions();
  const e2e::SessionResult reference = e2e::run_session(setup_for(InputKind::FILE, bytes));
  ASSERT_GT(reference.standard_output.size(), 200'000U);
  e2e::SessionSetup setup = setup_for(InputKind::FILE, bytes);
  setup.non_blocking = true;
  setup.poll_denied = GetParam();
  setup.output_read_delay = milliseconds(300);
  expect_same_session(setup, reference);
}

TEST_P(NonBlocking, InputWaitsForTheWriter) {
  const std::string bytes = "d\n100\ne\n1|2.5\nx\n";
  const e2e::SessionResult reference =
      e2e::run_session(setup_for(InputKind::FILE, without_mark(bytes)));
  e2e::SessionSetup setup = setup_for(InputKind::PIPE, without_mark(bytes));
  setup.non_blocking = true;
  setup.poll_denied = GetParam();
  // Nothing at all has arrived when the program first reads: the first piece waits too.
  setup.input_pieces = {9};
  setup.piece_pause = milliseconds(150);
  expect_same_session(setup, reference);
}

INSTANTIATE_TEST_SUITE_P(PipeDelivery, NonBlocking, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                           return std::string(param_info.param ? "PollDenied" : "PollWaits");
                         });

}  // namespace
