#include "listio/reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "listio/input_record.h"
#include "listio/unit_record.h"
#include "tests/support/console_test.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

using platform::DeviceKind;
using test_support::escaped;

class Reader : public test_support::ConsoleTest {
 protected:
  void read_answer(char* choice) {
    reader().begin_read();
    reader().read_text(choice, 1);
    reader().end_read();
  }

  std::string report() const { return escaped(console.output(2)); }
  static std::string expected_report(std::string_view number, std::string_view message) {
    return escaped(test_support::read_report(number, message));
  }
};

const std::string END_OF_FILE_REPORT =
    escaped(test_support::read_report("6501", "end of file encountered"));

TEST_F(Reader, TypedLineOfOneHundredThirtyCharactersFitsTheRecord) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  console.script_read(std::string(130, 'e') + "\r\n");
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'e');
}

TEST_F(Reader, TypedLineFillingTheRecordWithoutItsLineEndOverflowsTheTerminalBuffer) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  console.script_read(std::string(131, 'e') + "\r");
  char choice = '?';
  EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
  EXPECT_EQ(report(), expected_report("6407", "terminal buffer overflow"));
  EXPECT_EQ(choice, '?');
}

TEST_F(Reader, LongLinesFromAPipeAreReadInPiecesAsOneLine) {
  console.script_read(std::string(300, ' ') + "e" + std::string(200, 'x') + "\n" + "d\n");
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'e');
  read_answer(&choice);
  EXPECT_EQ(choice, 'd');
  EXPECT_EQ(console.read_calls(), 4);  // 132-byte pieces of the 504 bytes
}

TEST_F(Reader, SeveralLinesInOneReadServeOneStatementEach) {
  console.script_read("d\ne\n");
  char first = '?';
  char second = '?';
  read_answer(&first);
  read_answer(&second);
  EXPECT_EQ(first, 'd');
  EXPECT_EQ(second, 'e');
  EXPECT_EQ(console.read_calls(), 1);
}

TEST_F(Reader, LastLineWithoutLineEndIsStillARecord) {
  console.script_read("e");
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'e');
}

struct EndCase {
  const char* name;
  DeviceKind input;
  std::string chunk;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class ReaderEnd : public Reader, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ReaderEnd, EndOfTheInputIsReported) {
  const EndCase& c = GetParam();
  use_console(c.input, c.input == DeviceKind::CHARACTER ? DeviceKind::CHARACTER : DeviceKind::PIPE);
  if (!c.chunk.empty()) {
    console.script_read(c.chunk);
  }
  char choice = '?';
  EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
  EXPECT_EQ(report(), END_OF_FILE_REPORT);
  EXPECT_TRUE(units().shared.end_of_file);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReaderEnd,
    ::testing::Values(EndCase{"EmptyPipe", DeviceKind::PIPE, ""},
                      EndCase{"EmptyFile", DeviceKind::DISK, ""},
                      EndCase{"CtrlDOnTheTerminal", DeviceKind::CHARACTER, ""},
                      EndCase{"CtrlZThenEnter", DeviceKind::CHARACTER, "\x1a\r\n"},
                      EndCase{"CtrlZLastBeforeEnter", DeviceKind::CHARACTER, "ab\x1a\r\n"},
                      EndCase{"CtrlZLastBeforeCrLfInAFile", DeviceKind::DISK, "ab\x1a\r\n"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(Reader, FailedReadIsReported) {
  console.script_read_failure();
  char choice = '?';
  EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
  EXPECT_EQ(report(), expected_report("6500", "file not open for reading or file locked"));
}

TEST_F(Reader, TerminalInputEndsTheOpenPromptLineAndTheTypedLineEndsIt) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  listio::UnitRecord& shared = units().shared;
  shared.pending_line_end = true;
  shared.descriptor = 1;
  console.script_read("e\r\n");
  char choice = '?';
  reader().begin_read();
  EXPECT_TRUE(console.writes().empty());  // begin_read writes nothing
  reader().read_text(&choice, 1);
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].descriptor, 1);
  EXPECT_EQ(console.writes()[0].bytes, "\r\n");
  EXPECT_EQ(shared.descriptor, 0);
  EXPECT_FALSE(shared.pending_line_end);
  reader().end_read();
  EXPECT_EQ(console.read_calls(), 1);
}

TEST_F(Reader, EndOfInputAtAPromptLeavesTheLineEndToTheExit) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  units().shared.pending_line_end = true;
  char choice = '?';
  EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
  EXPECT_EQ(escaped(console.output(1)), "\\r\\n\\r\\n");
}

TEST_F(Reader, RedirectedInputWritesNoLineEnd) {
  units().standard_output.pending_line_end = true;
  console.script_read("e\n");
  char choice = '?';
  read_answer(&choice);
  EXPECT_TRUE(console.writes().empty());
  EXPECT_TRUE(units().standard_output.pending_line_end);
}

TEST_F(Reader, StatementWithoutItemsDiscardsOneWholeTypedLine) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  console.script_read("abc\r\n");
  console.script_read("d\r\n");
  reader().begin_read();
  reader().end_read();
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'd');
}

TEST_F(Reader, StatementWithoutItemsOnAPipeDiscardsTheRestOfTheLine) {
  console.script_read("abc\nd\n");
  reader().begin_read();
  reader().end_read();
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'd');
}

}  // namespace
