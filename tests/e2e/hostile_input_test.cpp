// Long and hostile inputs to the built dollar-euro program: a session of a million steps, a
// line of a hundred megabytes without a line end, a hundred thousand empty lines, and every
// byte value at the start of an answer and of an amount. Each session must end the way the
// dialog's rules say, byte for byte, and the program's peak memory must not grow with the
// length of its input: it reads through one fixed record buffer and keeps no history.
//
// Peak memory is measured by peak_memory_probe (see session_runner.h) and compared with the
// peak of a ten-step session; it is not measured when a wrapper such as valgrind runs the
// program, whose own memory would be measured instead.

#include <gtest/gtest.h>

#include "tests/support/sanitizers.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/expected_output.h"
#include "tests/e2e/session_runner.h"
#include "tests/e2e/transcript_texts.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

using e2e::InputKind;
using namespace e2e::transcript;
using e2e::OutputKind;

using test_support::SANITIZED;

// ---------------------------------------------------------------------------------------
// What the program writes, beyond the texts every session shares.

// The texts that stand between the two values of a result line, and nowhere else.
constexpr std::string_view DOLLAR_RESULT_MIDDLE = " dollar is ";
constexpr std::string_view EURO_RESULT_MIDDLE = " euro is ";

// One digit typed as a dollar amount, 0 to 9, and its result line.
constexpr std::array<std::string_view, 10> DIGIT_DOLLARS = {
    ZERO_DOLLARS,
    ONE_DOLLAR,
    "       2.000000 dollar is        1.614000 euro",
    "       3.000000 dollar is        2.421000 euro",
    "       4.000000 dollar is        3.228000 euro",
    FIVE_DOLLARS,
    "       6.000000 dollar is        4.842000 euro",
    SEVEN_DOLLARS,
    "       8.000000 dollar is        6.456000 euro",
    "       9.000000 dollar is        7.263000 euro",
};

const std::string END_OF_FILE_REPORT = test_support::read_report("6501", "end of file encountered");
const std::string INVALID_REAL_REPORT = test_support::read_report("6103", "invalid REAL");
const std::string EMPTY_REPEAT_COUNT_REPORT =
    test_support::read_report("6502", "positive integer expected in repeat field");

// Input and output bytes with a meaning of their own.
constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';
// Bytes of one read of standard input.
constexpr std::size_t RECORD_CAPACITY = 132;
constexpr std::size_t BYTE_VALUES = 256;

// Growth of the peak resident set that still counts as none: a few pages of stack or of
// the C library's buffers may differ between runs (up to about 120 KiB on a loaded machine),
// and under the sanitizers their run-time's own pages differ by a few hundred KiB from one run
// to the next, as do the pages the coverage build takes to write its counts at the end. A leak
// per step or per byte grows far beyond either.
#if defined(DOLLAR_EURO_COUNTS_WRITTEN_AT_EXIT)
constexpr long PEAK_TOLERANCE_KIB = 1024;
#else
constexpr long PEAK_TOLERANCE_KIB = SANITIZED ? 1024 : 256;
#endif

// The standard output of a session whose input or output is redirected, so that input
// statements take no part in the line ends, built from the dialog's statements.
class RedirectedOutput {
 public:
  RedirectedOutput& record(std::string_view text) {
    output_.record(text);
    return *this;
  }
  // The banner, the empty line after it, the question and the two hints.
  RedirectedOutput& opening() {
    for (const std::string_view line : BANNER) {
      record(line);
    }
    return record("").ask();
  }
  RedirectedOutput& ask() { return record(QUESTION).record(FIRST_HINT).record(SECOND_HINT); }
  // The empty statement after an answer.
  RedirectedOutput& answered() { return record(""); }
  // A conversion step after its answer: the prompt, the result line and the empty line.
  RedirectedOutput& converts(std::string_view prompt, std::string_view result) {
    return record(prompt).record(result).record("");
  }
  RedirectedOutput& refuses() {
    output_.record(REFUSAL).stop();
    return *this;
  }
  // All of standard output once the process has exited.
  std::string exited() const { return output_.exited(); }

 private:
  e2e::ExpectedOutput output_{false};
};

// The hundred-dollar session, also as a terminal shows it: there each input statement ends
// the owed line before it reads and the typed line end settles it, and the empty statement
// after the answer owes the line end again, which gives the same bytes.
std::string hundred_dollar_session() {
  return RedirectedOutput()
      .opening()
      .answered()
      .converts(DOLLAR_PROMPT, HUNDRED_DOLLARS)
      .ask()
      .answered()
      .refuses()
      .exited();
}

// Fails with the offset of the first difference and the bytes around it, never the whole of
// an output that may be hundreds of megabytes long.
void expect_same_bytes(std::string_view what, std::string_view actual, std::string_view expected) {
  if (actual == expected) {
    return;
  }
  constexpr std::size_t CONTEXT = 160;
  const std::size_t common = std::min(actual.size(), expected.size());
  const auto differs =
      std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(common),
                    expected.begin())
          .first;
  const auto offset = static_cast<std::size_t>(differs - actual.begin());
  const std::size_t from = offset > CONTEXT ? offset - CONTEXT : 0;
  ADD_FAILURE() << what << " differs from byte " << offset << " on (" << actual.size() << " bytes, "
                << expected.size() << " expected)\n"
                << "  actual   near there: \""
                << test_support::escaped(actual.substr(from, 2 * CONTEXT)) << "\"\n"
                << "  expected near there: \""
                << test_support::escaped(expected.substr(from, 2 * CONTEXT)) << "\"";
}

// Lines of `output` (separated by CR LF) that are result lines.
std::size_t count_result_lines(std::string_view output) {
  std::size_t count = 0;
  while (!output.empty()) {
    const std::size_t end = std::min(output.find(LINE_END), output.size());
    const std::string_view line = output.substr(0, end);
    if (line.find(DOLLAR_RESULT_MIDDLE) != std::string_view::npos ||
        line.find(EURO_RESULT_MIDDLE) != std::string_view::npos) {
      ++count;
    }
    output.remove_prefix(std::min(end + LINE_END.size(), output.size()));
  }
  return count;
}

bool memory_measured() {
  return e2e::wrapper_from_environment().empty();
}

e2e::SessionSetup setup_for(InputKind input, OutputKind output, std::string input_bytes) {
  e2e::SessionSetup setup;
  setup.program = DOLLAR_EURO_PROGRAM;
  setup.input = input;
  setup.output = output;
  setup.input_bytes = std::move(input_bytes);
  if (memory_measured()) {
    setup.peak_memory_probe = DOLLAR_EURO_PEAK_PROBE;
  }
  return setup;
}

// Checks the parts of a result that every session shares: the runner did its work and the
// program ended by itself with `status`.
void expect_ended(const e2e::SessionResult& result, int status) {
  EXPECT_EQ(result.harness_error, "");
  EXPECT_FALSE(result.timed_out) << "the program did not end and was killed";
  EXPECT_TRUE(result.exited) << "killed by signal " << result.signal_number;
  EXPECT_EQ(result.exit_status, status);
}

// ---------------------------------------------------------------------------------------
// The long session: conversion steps that alternate between d and e, with amounts written
// in varied forms, one line each, and a final x.

struct Step {
  std::string_view answer;
  std::string_view amount;
  std::string_view prompt;
  std::string_view result;
};

constexpr std::array<Step, 16> STEP_CYCLE = {{
    {"d", "100", DOLLAR_PROMPT, HUNDRED_DOLLARS},
    {"e", "100", EURO_PROMPT, HUNDRED_EUROS},
    {"d", "1", DOLLAR_PROMPT, ONE_DOLLAR},
    {"e", "12.5", EURO_PROMPT, TWELVE_AND_A_HALF_EUROS},
    {"d", "1000", DOLLAR_PROMPT, THOUSAND_DOLLARS},
    {"e", "-2.5", EURO_PROMPT, MINUS_TWO_AND_A_HALF_EUROS},
    {"d", "1.5e3", DOLLAR_PROMPT, FIFTEEN_HUNDRED_DOLLARS},
    {"e", "0", EURO_PROMPT, ZERO_EUROS},
    {"d", "-100", DOLLAR_PROMPT, MINUS_HUNDRED_DOLLARS},
    {"e", "2.7464275E38", EURO_PROMPT, LARGEST_CONVERTIBLE_EUROS},
    {"d", ".5", DOLLAR_PROMPT, HALF_A_DOLLAR},
    {"e", "1E-45", EURO_PROMPT, SMALLEST_EUROS},
    {"d", "3E38", DOLLAR_PROMPT, THREE_E38_DOLLARS},
    {"e", "  1.0E+02  ", EURO_PROMPT, HUNDRED_EUROS},
    {"d", "3*7", DOLLAR_PROMPT, SEVEN_DOLLARS},
    {"e", "1.25+1,", EURO_PROMPT, TWELVE_AND_A_HALF_EUROS},
}};

constexpr std::size_t LONG_SESSION_STEPS = SANITIZED ? 100'000 : 1'000'000;
constexpr std::size_t SHORT_SESSION_STEPS = 10;
constexpr std::chrono::milliseconds LONG_SESSION_TIMEOUT{240'000};

struct LongSession {
  std::string input;
  std::string output;
};

LongSession long_session(std::size_t steps) {
  LongSession session;
  RedirectedOutput output;
  output.opening();
  for (std::size_t i = 0; i < steps; ++i) {
    const Step& step = STEP_CYCLE[i % STEP_CYCLE.size()];
    session.input.append(step.answer).append(1, LINE_FEED);
    session.input.append(step.amount).append(1, LINE_FEED);
    output.answered().converts(step.prompt, step.result).ask();
  }
  session.input += "x\n";
  session.output = output.answered().refuses().exited();
  return session;
}

e2e::SessionResult run_long_session(const LongSession& session) {
  e2e::SessionSetup setup = setup_for(InputKind::FILE, OutputKind::FILE, session.input);
  setup.session_timeout = LONG_SESSION_TIMEOUT;
  return e2e::run_session(setup);
}

// The peak memory of the ten-step session, measured once; -1 when it could not be measured.
long short_session_peak_kib() {
  static const long peak = [] {
    const LongSession session = long_session(SHORT_SESSION_STEPS);
    const e2e::SessionResult result = run_long_session(session);
    const bool clean = result.harness_error.empty() && result.exited && result.exit_status == 0 &&
                       result.standard_output == session.output;
    return clean ? result.peak_resident_kib : -1L;
  }();
  return peak;
}

// Expects the session's peak memory to be that of the ten-step session, within the
// tolerance; does nothing when memory is not measured.
void expect_no_memory_growth(const e2e::SessionResult& result) {
  if (!memory_measured()) {
    return;
  }
  const long baseline = short_session_peak_kib();
  ASSERT_GT(baseline, 0) << "the ten-step session did not run cleanly";
  ASSERT_GT(result.peak_resident_kib, 0);
  ::testing::Test::RecordProperty("peak_kib", std::to_string(result.peak_resident_kib));
  EXPECT_LE(result.peak_resident_kib, baseline + PEAK_TOLERANCE_KIB)
      << "peak resident memory " << result.peak_resident_kib << " KiB, ten steps " << baseline
      << " KiB";
}

TEST(HostileInput, MillionStepSessionWritesEveryResultLineInConstantMemory) {
  const LongSession session = long_session(LONG_SESSION_STEPS);
  const e2e::SessionResult result = run_long_session(session);
  expect_ended(result, 0);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(count_result_lines(result.standard_output), LONG_SESSION_STEPS);
  expect_same_bytes("standard output", result.standard_output, session.output);
  expect_no_memory_growth(result);
  RecordProperty("steps", std::to_string(LONG_SESSION_STEPS));
  if (memory_measured()) {
    RecordProperty("ten_step_peak_kib", std::to_string(short_session_peak_kib()));
  }
}

// The output of the ten-step session itself, so that a wrong baseline cannot pass unseen.
TEST(HostileInput, TenStepSessionWritesEveryResultLine) {
  const LongSession session = long_session(SHORT_SESSION_STEPS);
  const e2e::SessionResult result = run_long_session(session);
  expect_ended(result, 0);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(count_result_lines(result.standard_output), SHORT_SESSION_STEPS);
  expect_same_bytes("standard output", result.standard_output, session.output);
}

// ---------------------------------------------------------------------------------------
// One line of a hundred megabytes of one letter, without a line end, as the answer. A file is
// read 132 bytes at a time and one value runs through every read: the letter is the answer
// and the rest is consumed and dropped. A read shorter than 132 bytes without a line feed
// has one added, so it ends the value; a file whose length is a multiple of 132 ends with a
// full read, and the end of the input that the next read finds ends the value as a line end.

constexpr std::size_t MEBIBYTE = std::size_t{1} << 20;
constexpr std::size_t HUNDRED_MEGABYTES = 100 * MEBIBYTE;
static_assert(HUNDRED_MEGABYTES % RECORD_CAPACITY != 0);
constexpr std::size_t HUNDRED_MEGABYTES_OF_FULL_READS =
    (HUNDRED_MEGABYTES / RECORD_CAPACITY + 1) * RECORD_CAPACITY;

struct LongLineCase {
  std::string_view name;
  char letter;
  std::size_t length;
  std::string output;
  std::string error;
  int status;
};

std::vector<LongLineCase> long_line_cases() {
  return {
      {"RefusedLetterEndedByTheShortLastRead", 'x', HUNDRED_MEGABYTES,
       RedirectedOutput().opening().answered().refuses().exited(), "", 0},
      {"DollarLetterEndedByTheShortLastReadThenNoAmount", 'd', HUNDRED_MEGABYTES,
       RedirectedOutput().opening().answered().record(DOLLAR_PROMPT).exited(), END_OF_FILE_REPORT,
       1},
      {"DollarLetterEndedByTheEndAfterFullReadsThenNoAmount", 'd', HUNDRED_MEGABYTES_OF_FULL_READS,
       RedirectedOutput().opening().answered().record(DOLLAR_PROMPT).exited(), END_OF_FILE_REPORT,
       1},
  };
}

// Shown by GoogleTest when a case fails.
void PrintTo(const LongLineCase& line, std::ostream* out) {
  *out << line.length << " bytes of '" << line.letter << "'";
}

class HundredMegabyteLine : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(HundredMegabyteLine, IsConsumedAsOneValueInConstantMemory) {
  const LongLineCase& line = GetParam();
  e2e::SessionSetup setup =
      setup_for(InputKind::FILE, OutputKind::PIPE, std::string(line.length, line.letter));
  setup.session_timeout = LONG_SESSION_TIMEOUT;
  const e2e::SessionResult result = e2e::run_session(setup);
  expect_ended(result, line.status);
  expect_same_bytes("standard output", result.standard_output, line.output);
  expect_same_bytes("standard error", result.standard_error, line.error);
  expect_no_memory_growth(result);
}

std::string long_line_name(const ::testing::TestParamInfo<LongLineCase>& param_info) {
  return std::string(param_info.param.name);
}

INSTANTIATE_TEST_SUITE_P(HostileInput, HundredMegabyteLine, ::testing::ValuesIn(long_line_cases()),
                         long_line_name);

// ---------------------------------------------------------------------------------------
// A hundred thousand empty lines before the answer and as many before the amount: each
// statement skips them while it looks for its value.

constexpr std::size_t EMPTY_LINES = 100'000;

struct EmptyLinesMode {
  std::string_view name;
  InputKind input;
  OutputKind output;
};

constexpr std::array<EmptyLinesMode, 3> EMPTY_LINES_MODES = {{
    {"File", InputKind::FILE, OutputKind::PIPE},
    {"Pipe", InputKind::PIPE, OutputKind::PIPE},
    {"Terminal", InputKind::TERMINAL, OutputKind::TERMINAL},
}};

void PrintTo(const EmptyLinesMode& mode, std::ostream* out) {
  *out << mode.name;
}

class EmptyLines : public ::testing::TestWithParam<EmptyLinesMode> {};

TEST_P(EmptyLines, AreSkippedBeforeTheAnswerAndBeforeTheAmount) {
  const EmptyLinesMode& mode = GetParam();
  const std::string empty_lines(EMPTY_LINES, LINE_FEED);
  e2e::SessionSetup setup =
      setup_for(mode.input, mode.output, empty_lines + "d\n" + empty_lines + "100\nx\n");
  if (mode.input == InputKind::TERMINAL) {
    // Typed ahead all at once: each Enter is one line of its own.
    const std::string enters(EMPTY_LINES, ENTER[0]);
    setup.input_bytes.clear();
    setup.keys.push_back(e2e::Keystrokes{0, enters + "d" + std::string(ENTER) + enters + "100" +
                                                std::string(ENTER) + "x" + std::string(ENTER)});
  }
  setup.session_timeout = LONG_SESSION_TIMEOUT;
  const e2e::SessionResult result = e2e::run_session(setup);
  expect_ended(result, 0);
  expect_same_bytes("standard output", result.standard_output, hundred_dollar_session());
  EXPECT_EQ(result.standard_error, "");
  expect_no_memory_growth(result);
}

std::string empty_lines_name(const ::testing::TestParamInfo<EmptyLinesMode>& param_info) {
  return std::string(param_info.param.name);
}

INSTANTIATE_TEST_SUITE_P(HostileInput, EmptyLines, ::testing::ValuesIn(EMPTY_LINES_MODES),
                         empty_lines_name);

// ---------------------------------------------------------------------------------------
// Every byte value alone on the answer line, and alone on the amount line after the answer
// d. The lines after it are d, 100 and x for an answer, and 100 and x for an amount, so
// that a byte that is skipped, one that gives a value and one that leaves a value open all
// end differently. All the input fits one read, whose byte three from its end is a line feed,
// so a Ctrl-Z byte is an ordinary byte.

enum class Position { ANSWER, AMOUNT };

struct ByteCase {
  Position position;
  unsigned char byte;
};

struct Expectation {
  std::string output;
  std::string error;
  int status = 0;
};

// Blanks, tabs and line ends are skipped while a value is looked for; a line of one of them
// is an empty line.
bool is_skipped(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == LINE_FEED || byte == CARRIAGE_RETURN;
}

// A comma or a slash before any value gives a null value: the item keeps its content.
bool gives_null_value(unsigned char byte) {
  return byte == ',' || byte == '/';
}

// A quote or a left parenthesis opens a value that only its closing byte ends; the lines
// that follow never close it, so it runs into the end of the input.
bool opens_a_value(unsigned char byte) {
  return byte == '\'' || byte == '"' || byte == '(';
}

// An asterisk after nothing is a repeat count without digits.
bool is_repeat_mark(unsigned char byte) {
  return byte == '*';
}

bool is_digit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

// After the byte's line: d, 100, x.
Expectation expect_answer_byte(unsigned char byte) {
  RedirectedOutput output = RedirectedOutput().opening();
  if (byte == 'd' || byte == 'e') {
    // The next line, d, is read as the amount, and a letter is no number.
    output.answered().record(byte == 'd' ? DOLLAR_PROMPT : EURO_PROMPT);
    return {output.exited(), INVALID_REAL_REPORT, 1};
  }
  if (is_skipped(byte)) {
    output.answered().converts(DOLLAR_PROMPT, HUNDRED_DOLLARS).ask().answered().refuses();
    return {output.exited(), "", 0};
  }
  if (is_repeat_mark(byte)) {
    return {output.exited(), EMPTY_REPEAT_COUNT_REPORT, 1};
  }
  if (opens_a_value(byte)) {
    return {output.exited(), END_OF_FILE_REPORT, 1};
  }
  // A null value leaves the answer at its first content, the NUL byte; any other byte is
  // the answer itself; neither is d or e.
  output.answered().refuses();
  return {output.exited(), "", 0};
}

// After the answer line d and the byte's line: 100, x.
Expectation expect_amount_byte(unsigned char byte) {
  RedirectedOutput output = RedirectedOutput().opening().answered().record(DOLLAR_PROMPT);
  if (is_digit(byte)) {
    // The next answer is read from the line 100: the answer 1 is refused.
    output.record(DIGIT_DOLLARS[static_cast<std::size_t>(byte - '0')])
        .record("")
        .ask()
        .answered()
        .refuses();
    return {output.exited(), "", 0};
  }
  if (is_skipped(byte)) {
    output.record(HUNDRED_DOLLARS).record("").ask().answered().refuses();
    return {output.exited(), "", 0};
  }
  if (gives_null_value(byte)) {
    // The amount keeps its first content, zero; the statement discards the rest of its
    // line, and the next answer, 1 from the line 100, is refused.
    output.record(ZERO_DOLLARS).record("").ask().answered().refuses();
    return {output.exited(), "", 0};
  }
  if (is_repeat_mark(byte)) {
    return {output.exited(), EMPTY_REPEAT_COUNT_REPORT, 1};
  }
  if (opens_a_value(byte)) {
    return {output.exited(), END_OF_FILE_REPORT, 1};
  }
  // Any other byte, a right parenthesis included, is a value that holds no digit.
  return {output.exited(), INVALID_REAL_REPORT, 1};
}

std::string input_for(const ByteCase& byte_case) {
  const std::string line = std::string(1, static_cast<char>(byte_case.byte)) + "\n";
  return byte_case.position == Position::ANSWER ? line + "d\n100\nx\n" : "d\n" + line + "100\nx\n";
}

std::vector<ByteCase> all_byte_cases() {
  std::vector<ByteCase> cases;
  for (const Position position : {Position::ANSWER, Position::AMOUNT}) {
    for (std::size_t value = 0; value < BYTE_VALUES; ++value) {
      cases.push_back(ByteCase{position, static_cast<unsigned char>(value)});
    }
  }
  return cases;
}

std::string byte_case_name(const ::testing::TestParamInfo<ByteCase>& param_info) {
  constexpr std::string_view HEX_DIGITS = "0123456789abcdef";
  constexpr unsigned HIGH_NIBBLE_SHIFT = 4;
  constexpr unsigned NIBBLE_MASK = 0xf;
  const ByteCase& byte_case = param_info.param;
  std::string name = byte_case.position == Position::ANSWER ? "Answer" : "Amount";
  name += "Byte0x";
  name += HEX_DIGITS[byte_case.byte >> HIGH_NIBBLE_SHIFT];
  name += HEX_DIGITS[byte_case.byte & NIBBLE_MASK];
  return name;
}

void PrintTo(const ByteCase& byte_case, std::ostream* out) {
  *out << (byte_case.position == Position::ANSWER ? "answer" : "amount") << " line of byte "
       << static_cast<unsigned>(byte_case.byte);
}

class EveryByte : public ::testing::TestWithParam<ByteCase> {};

TEST_P(EveryByte, FirstOnItsLineEndsAsTheScanningRulesSay) {
  const ByteCase& byte_case = GetParam();
  const Expectation expected = byte_case.position == Position::ANSWER
                                   ? expect_answer_byte(byte_case.byte)
                                   : expect_amount_byte(byte_case.byte);
  const e2e::SessionResult result =
      e2e::run_session(setup_for(InputKind::FILE, OutputKind::PIPE, input_for(byte_case)));
  expect_ended(result, expected.status);
  expect_same_bytes("standard output", result.standard_output, expected.output);
  expect_same_bytes("standard error", result.standard_error, expected.error);
  expect_no_memory_growth(result);
}

INSTANTIATE_TEST_SUITE_P(HostileInput, EveryByte, ::testing::ValuesIn(all_byte_cases()),
                         byte_case_name);

}  // namespace
