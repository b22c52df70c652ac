#include "listio/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/console_test.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

using test_support::escaped;

class Writer : public test_support::ConsoleTest {
 protected:
  void text_statement(const std::string& text) {
    writer().begin_write();
    writer().write_text(text.data(), static_cast<int32_t>(text.size()));
    writer().end_write();
  }

  // The bytes of each write call to standard output, escaped.
  std::vector<std::string> writes() const {
    std::vector<std::string> bytes;
    for (const auto& call : console.writes()) {
      EXPECT_EQ(call.descriptor, 1);
      bytes.push_back(escaped(call.bytes));
    }
    return bytes;
  }
};

TEST_F(Writer, FirstRecordHasNoLineEndAndEachLaterOneCarriesTheOwedLineEndInTheSameWrite) {
  text_statement("abc");
  text_statement("de");
  EXPECT_EQ(writes(), (std::vector<std::string>{"abc", "\\r\\nde"}));
  EXPECT_TRUE(units().output_record().pending_line_end);
}

TEST_F(Writer, EmptyStatementWritesOnlyTheOwedLineEnd) {
  writer().begin_write();
  writer().end_write();
  EXPECT_TRUE(console.writes().empty());
  EXPECT_TRUE(units().output_record().pending_line_end);
  text_statement("x");
  writer().begin_write();
  writer().end_write();
  EXPECT_EQ(writes(), (std::vector<std::string>{"\\r\\nx", "\\r\\n"}));
}

struct TextCase {
  const char* name;
  int32_t length;
  std::vector<int32_t> line_lengths;  // visible characters of each record written
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class WriterText : public Writer, public ::testing::WithParamInterface<TextCase> {};

TEST_P(WriterText, LongTextsBreakAfterSeventyNineCharacters) {
  const TextCase& c = GetParam();
  const std::string text(static_cast<size_t>(std::max(c.length, 0)), 'x');
  writer().begin_write();
  writer().write_text(text.data(), c.length);
  writer().end_write();
  std::vector<int32_t> lengths;
  for (const auto& call : console.writes()) {
    const std::string& bytes = call.bytes;
    const bool owed = bytes.rfind("\r\n", 0) == 0;
    lengths.push_back(static_cast<int32_t>(bytes.size()) - (owed ? 2 : 0));
  }
  EXPECT_EQ(lengths, c.line_lengths);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, WriterText,
    ::testing::Values(TextCase{"Length78", 78, {78}}, TextCase{"Length79FillsTheLine", 79, {79, 0}},
                      TextCase{"Length100", 100, {79, 21}}, TextCase{"Length158", 158, {79, 79, 0}},
                      TextCase{"Empty", 0, {}}, TextCase{"NegativeLengthIsEmpty", -5, {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(Writer, NineValuesMakeLinesOfFourFourAndOne) {
  writer().begin_write();
  for (int i = 0; i < 9; ++i) {
    writer().write_real(1.0f);
  }
  writer().end_write();
  const std::string first = "       1.000000";
  const std::string next = "        1.000000";
  const std::string line = first + next + next + next;
  EXPECT_EQ(writes(), (std::vector<std::string>{line, "\\r\\n" + line, "\\r\\n" + first}));
}

TEST_F(Writer, ValueAfterTextGetsOnlyItsFieldBlanks) {
  writer().begin_write();
  writer().write_text("ab", 2);
  writer().write_real(100.0f);
  writer().write_text("cd", 2);
  writer().write_real(-1234567.0f);
  writer().end_write();
  EXPECT_EQ(writes(), (std::vector<std::string>{"ab     100.000000cd-1234567.000000"}));
}

TEST_F(Writer, ResultLineOfTheDialog) {
  writer().begin_write();
  writer().write_real(100.0f);
  writer().write_text(" dollar is ", 11);
  writer().write_real(std::bit_cast<float>(0x42A16666u));  // 80.7
  writer().write_text(" euro", 5);
  writer().end_write();
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].bytes, "     100.000000 dollar is       80.700000 euro");
  EXPECT_EQ(console.writes()[0].bytes.size(), 46u);
  // The same statement in one go, after the line above, which owes its line end.
  writer().write_result_line(100.0f, listio::FixedLine(" dollar is "),
                             std::bit_cast<float>(0x42A16666u), listio::FixedLine(" euro"));
  ASSERT_EQ(console.writes().size(), 2u);
  EXPECT_EQ(console.writes()[1].bytes, "\r\n     100.000000 dollar is       80.700000 euro");
}

// Texts of every length a value can have, each placed at the start of a record, after a value
// and after a text: right-aligned in 15 characters, 16 after a value.
TEST_F(Writer, ValueOfEveryTextLengthIsRightAlignedInItsField) {
  const std::array<float, 9> values = {
      1.0f,                               // 1.000000
      -1.0f,                              // -1.000000
      10.0f,                              // 10.000000
      -10.0f,                             // -10.000000
      1e10f,                              // 1.000000E+10
      -1e10f,                             // -1.000000E+10
      1234567.0f,                         // 1234567.000000
      -1234567.0f,                        // -1234567.000000
      std::bit_cast<float>(0x7F800000u),  // 1#INF........
  };
  for (const float value : values) {
    const std::string text{listio::format_real(value).text()};
    SCOPED_TRACE(text);
    const size_t written = console.writes().size();
    writer().begin_write();
    writer().write_real(value);
    writer().write_real(value);
    writer().write_text("ab", 2);
    writer().write_real(value);
    writer().end_write();
    ASSERT_EQ(console.writes().size(), written + 1);
    const std::string line_end = written == 0 ? "" : "\r\n";
    const std::string blanks(listio::VALUE_FIELD_WIDTH - text.size(), ' ');
    EXPECT_EQ(console.writes().back().bytes,
              line_end + blanks + text + " " + blanks + text + "ab" + blanks + text);
  }
}

TEST_F(Writer, ValueThatDoesNotFitMovesWholeAndKeepsItsFirstCharacter) {
  writer().begin_write();
  const std::string filler(70, 'x');
  writer().write_text(filler.data(), 70);
  writer().write_real(-1234567.0f);
  writer().end_write();
  EXPECT_EQ(writes(), (std::vector<std::string>{filler, "\\r\\n-1234567.000000"}));
}

TEST_F(Writer, FifthWideValueMovesWithItsSeparatingBlank) {
  writer().begin_write();
  for (int i = 0; i < 5; ++i) {
    writer().write_real(-1234567.0f);
  }
  writer().end_write();
  const std::string v = "-1234567.000000";
  EXPECT_EQ(writes(), (std::vector<std::string>{v + " " + v + " " + v + " " + v, "\\r\\n" + v}));
}

struct FailureCase {
  const char* name;
  platform::WriteError error;
  int32_t status;  // -1: the statement ends normally
  std::string report;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class WriterFailure : public Writer, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriterFailure, FailedRecordWriteIsReportedOnlyForAFullDeviceOrDeniedAccess) {
  const FailureCase& c = GetParam();
  console.fail_writes(1, c.error);
  if (c.status < 0) {
    text_statement("abc");
    EXPECT_EQ(console.output(2), "");
    return;
  }
  EXPECT_EQ(run_to_exit([&] { text_statement("abc"); }), c.status);
  EXPECT_EQ(escaped(console.output(2)), escaped(c.report));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, WriterFailure,
    ::testing::Values(
        FailureCase{"DeviceFull", platform::WriteError::DEVICE_FULL, 1,
                    test_support::write_report("6422", "no space left on device")},
        FailureCase{"AccessDenied", platform::WriteError::ACCESS_DENIED, 1,
                    test_support::write_report("6421", "file read-only or locked against writing")},
        FailureCase{"BrokenPipeIsIgnored", platform::WriteError::BROKEN_PIPE, -1, ""},
        FailureCase{"OtherFailureIsIgnored", platform::WriteError::OTHER, -1, ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(Writer, OwedLineEndAloneIsNeverReported) {
  text_statement("abc");
  console.fail_writes(1, platform::WriteError::DEVICE_FULL);
  writer().begin_write();
  writer().end_write();
  EXPECT_EQ(console.output(2), "");
}

TEST_F(Writer, SharedRecordWritesStandardOutput) {
  use_console(platform::DeviceKind::CHARACTER, platform::DeviceKind::CHARACTER);
  units().shared.descriptor = 0;
  text_statement("abc");
  EXPECT_EQ(writes(), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(units().shared.descriptor, 1);
  EXPECT_TRUE(units().shared.pending_line_end);
}

// A statement of a generated session: a text alone, which fits one record, or a value line.
struct GeneratedStatement {
  std::string text;
  bool value_line = false;
  // A value line's texts after the first, each after a value of its own: enough of them reach
  // the end of the record at any place.
  std::vector<std::string> more_texts;
  // A value line begins with its text, at the start of the record, before the first value.
  bool leading_text = false;
  // A value line of a value, its text, a value and one more text, as the dialog's result line.
  bool result_line = false;
  // A value line's values, one before each of its texts after the leading one.
  std::vector<float> values;
};

// What a session left: every write call, the report, the status of the first process end
// (-1: none), the state of the output record, and for each statement whether it raised the
// invalid-operation exception.
struct SessionOutcome {
  std::vector<test_support::FakeConsole::WriteCall> writes;
  std::string report;
  int32_t status = -1;
  bool pending_line_end = false;
  int32_t descriptor = -1;
  std::vector<bool> invalid_raised;

  bool operator==(const SessionOutcome& other) const {
    const auto call_key = [](const test_support::FakeConsole::WriteCall& call) {
      return std::tie(call.descriptor, call.bytes, call.invalid_raised);
    };
    return std::equal(writes.begin(), writes.end(), other.writes.begin(), other.writes.end(),
                      [&](const auto& left, const auto& right) {
                        return call_key(left) == call_key(right);
                      }) &&
           std::tie(report, status, pending_line_end, descriptor, invalid_raised) ==
               std::tie(other.report, other.status, other.pending_line_end, other.descriptor,
                        other.invalid_raised);
  }
};

void PrintTo(const SessionOutcome& outcome, std::ostream* os) {
  *os << "status " << outcome.status << ", report " << escaped(outcome.report) << ", writes";
  for (const auto& call : outcome.writes) {
    *os << " " << call.descriptor << (call.invalid_raised ? "!" : "") << ":" << escaped(call.bytes);
  }
  *os << ", invalid raised by statement";
  for (const bool raised : outcome.invalid_raised) {
    *os << " " << raised;
  }
}

struct Layout {
  const char* name;
  platform::DeviceKind input;
  platform::DeviceKind output;
};

constexpr std::array<Layout, 4> LAYOUTS = {{
    {"PipeToPipe", platform::DeviceKind::PIPE, platform::DeviceKind::PIPE},
    {"TerminalBothWays", platform::DeviceKind::CHARACTER, platform::DeviceKind::CHARACTER},
    {"FileToFile", platform::DeviceKind::DISK, platform::DeviceKind::DISK},
    {"TerminalToPipe", platform::DeviceKind::CHARACTER, platform::DeviceKind::PIPE},
}};

constexpr std::array<platform::WriteError, 4> WRITE_ERRORS = {
    platform::WriteError::NONE, platform::WriteError::DEVICE_FULL,
    platform::WriteError::ACCESS_DENIED, platform::WriteError::OTHER};

// Bytes a failing write lets through before it stops: none, or part of a record.
constexpr std::array<int32_t, 5> PASSED_BYTES = {0, 1, 2, 17, 40};

// Values with texts of every length in both forms, the ones next to a change of form, and the
// non-finite ones, a signalling NaN among them.
const std::array<float, 21> VALUES = {
    1.5f,                               // 1.500000
    -1.5f,                              // -1.500000
    80.7f,                              // 80.700000
    -80.7f,                             // -80.700000
    123.25f,                            // 123.250000
    -4096.5f,                           // -4096.500000
    65536.0f,                           // 65536.000000
    -9999999.0f,                        // -9999999.000000
    1.0e7f,                             // 1.000000E+07
    0.999999940f,                       // 9.999999E-01
    -2.5e-7f,                           // -2.500000E-07
    0.0f,                               // 0.000000E+00
    -0.0f,                              // 0.000000E+00
    std::bit_cast<float>(0x00000001u),  // 1.401298E-45
    -3.4028235e38f,                     // -3.402823E+38
    std::bit_cast<float>(0x7F800000u),  // 1#INF........
    std::bit_cast<float>(0xFF800000u),  // 1#INF........
    std::bit_cast<float>(0xFFC00000u),  // 1#IND........
    std::bit_cast<float>(0x7FC00001u),  // 1#QNAN.......
    std::bit_cast<float>(0x7F800001u),  // 1#SNAN.......
    std::bit_cast<float>(0xFFBFFFFFu),  // 1#SNAN.......
};

class WriteLine : public Writer {
 protected:
  // Runs `session` on a fresh console of `layout`, through the writer's general statements
  // unless `fast` is set: then every text alone is written as a fixed line, a result line by
  // write_result_line and the texts of other value lines as fixed lines. A value line is laid
  // out value, text, value, text and so on (after its text when it leads). Writes to standard
  // output fail with `error` after `passed` bytes from statement `failing_from` on. The session
  // goes on after the process ended, as the fake lets it, so that the statements after a report
  // show that output is dropped then.
  SessionOutcome run(const Layout& layout, const std::vector<GeneratedStatement>& session,
                     platform::WriteError error, int32_t passed, size_t failing_from, bool fast) {
    use_console(layout.input, layout.output);
    SessionOutcome outcome;
    for (size_t index = 0; index < session.size(); ++index) {
      if (index == failing_from && error != platform::WriteError::NONE) {
        console.fail_writes(platform::STANDARD_OUTPUT, error, passed);
      }
      std::feclearexcept(FE_ALL_EXCEPT);
      const int32_t status = run_to_exit_or_return([&] { write(session[index], fast); });
      outcome.invalid_raised.push_back(std::fetestexcept(FE_INVALID) != 0);
      if (outcome.status < 0) {
        outcome.status = status;
      }
    }
    outcome.writes = console.writes();
    outcome.report = console.output(platform::STANDARD_ERROR);
    outcome.pending_line_end = units().output_record().pending_line_end;
    outcome.descriptor = units().output_record().descriptor;
    return outcome;
  }

 private:
  void write(const GeneratedStatement& statement, bool fast) {
    if (!statement.value_line) {
      if (fast) {
        writer().write_line(listio::FixedLine(statement.text));
      } else {
        text_statement(statement.text);
      }
      return;
    }
    if (fast && statement.result_line) {
      writer().write_result_line(statement.values[0], listio::FixedLine(statement.text),
                                 statement.values[1], listio::FixedLine(statement.more_texts[0]));
      return;
    }
    const auto write_text = [&](const std::string& text) {
      if (fast) {
        writer().write_text(listio::FixedLine(text));
      } else {
        writer().write_text(text.data(), static_cast<int32_t>(text.size()));
      }
    };
    writer().begin_write();
    if (statement.leading_text) {
      write_text(statement.text);
    }
    writer().write_real(statement.values[0]);
    write_text(statement.text);
    for (size_t pair = 0; pair < statement.more_texts.size(); ++pair) {
      writer().write_real(statement.values[pair + 1]);
      write_text(statement.more_texts[pair]);
    }
    writer().end_write();
  }

  template <typename Body>
  int32_t run_to_exit_or_return(Body body) {
    try {
      body();
    } catch (const test_support::ProcessExit& exit) {
      return exit.status;
    }
    return -1;
  }
};

TEST_F(WriteLine, GivesTheWritesAndFailuresOfTheGeneralStatementOnGeneratedSessions) {
  std::mt19937 random(12);
  std::uniform_int_distribution<int32_t> length(0, listio::RECORD_ROOM - 1);
  std::uniform_int_distribution<int32_t> character(' ', '~');
  std::uniform_int_distribution<int32_t> statements(1, 12);
  const auto random_text = [&](std::string& text, size_t size) {
    text.resize(size);
    for (char& byte : text) {
      byte = random() % 5 == 0 ? ' ' : static_cast<char>(character(random));
    }
  };
  for (int32_t round = 0; round < 2000; ++round) {
    std::vector<GeneratedStatement> session(static_cast<size_t>(statements(random)));
    for (GeneratedStatement& statement : session) {
      const auto kind = random() % 8;
      statement.value_line = kind < 4;
      statement.result_line = kind < 2;
      if (statement.result_line) {
        // Mostly texts that fit one piece, as the dialog's do, and now and then longer ones.
        statement.more_texts.resize(1);
        random_text(statement.text, random() % 25);
        random_text(statement.more_texts[0], random() % 25);
      } else {
        statement.more_texts.resize(random() % 6);
        for (std::string& text : statement.more_texts) {
          text.assign(random() % 21, 'm');
        }
        statement.leading_text = random() % 3 == 0;
        // Empty and short texts as often as long ones.
        const auto shape = static_cast<int32_t>(random() % 4);
        random_text(statement.text, shape == 0 ? 0 : static_cast<size_t>(length(random) / shape));
      }
      statement.values.resize(statement.more_texts.size() + 1);
      for (float& value : statement.values) {
        value = VALUES[random() % VALUES.size()];
      }
    }
    const Layout& layout = LAYOUTS[random() % LAYOUTS.size()];
    const platform::WriteError error = WRITE_ERRORS[random() % WRITE_ERRORS.size()];
    const int32_t passed = PASSED_BYTES[random() % PASSED_BYTES.size()];
    const size_t failing_from = random() % (session.size() + 1);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << layout.name << ", error "
                                      << static_cast<int>(error) << " after " << passed
                                      << " bytes from statement " << failing_from);
    const SessionOutcome general = run(layout, session, error, passed, failing_from, false);
    const SessionOutcome fast = run(layout, session, error, passed, failing_from, true);
    EXPECT_EQ(fast, general);
  }
}

TEST_F(WriteLine, LongestFixedLineFitsOneRecord) {
  const std::string text(listio::RECORD_ROOM - 1, 'x');
  writer().write_line(listio::FixedLine(text));
  writer().write_line(listio::FixedLine(""));
  EXPECT_EQ(writes(), (std::vector<std::string>{text, "\\r\\n"}));
  EXPECT_THROW(listio::FixedLine(text + "x"), std::length_error);
}

}  // namespace
