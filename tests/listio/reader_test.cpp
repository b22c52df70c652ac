#include "listio/reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
  // Runs one complete statement for a one-character item. Its end_read drops the rest of the line,
  // so a second call takes its answer from the next line.
  void read_answer(char* choice) {
    reader().begin_read();
    reader().read_text(choice, 1);
    reader().end_read();
  }

  // Reports are read from descriptor 2. Both sides of a comparison are escaped, so a differing
  // line end shows up in the failure message.
  std::string report() const { return escaped(console.output(2)); }
  static std::string expected_report(std::string_view number, std::string_view message) {
    return escaped(test_support::read_report(number, message));
  }
};

const std::string END_OF_FILE_REPORT =
    escaped(test_support::read_report("6501", "end of file encountered"));

TEST_F(Reader, TypedLineOfOneHundredThirtyCharactersFitsTheRecord) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  // 130 characters plus CR and LF make 132 bytes, exactly one full record.
  console.script_read(std::string(130, 'e') + "\r\n");
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'e');
}

TEST_F(Reader, TypedLineFillingTheRecordWithoutItsLineEndOverflowsTheTerminalBuffer) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  // Again 132 bytes, but the record is full before the LF arrives, so the line has no complete
  // end.
  console.script_read(std::string(131, 'e') + "\r");
  char choice = '?';
  EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
  EXPECT_EQ(report(), expected_report("6407", "terminal buffer overflow"));
  // The run exits before the item is stored.
  EXPECT_EQ(choice, '?');
}

TEST_F(Reader, LongLinesFromAPipeAreReadInPiecesAsOneLine) {
  // The 'e' is byte 301, inside the third piece (bytes 265 to 396). The fourth piece holds the end
  // of this line and all of "d\n", so the second statement needs no read of its own.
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

// A pipe hands over what has arrived: a line that comes in pieces is still one line, and
// only the end of the input ends an unfinished last line. A file's short read is its end.
struct PieceCase {
  const char* name;
  DeviceKind input;
  std::vector<std::string> chunks;
  float amount;
  char answer;  // the answer read after the amount; '?' when the input ends first
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// members.
void PrintTo(const PieceCase& c, std::ostream* os) {
  *os << c.name;
}

class ReaderPieces : public Reader, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(ReaderPieces, PiecesMakeTheLinesTheBytesHold) {
  const PieceCase& c = GetParam();
  use_console(c.input, DeviceKind::PIPE);
  for (const std::string& chunk : c.chunks) {
    console.script_read(chunk);
  }
  // No case expects -1, so an amount that was never stored fails the comparison below.
  float amount = -1.0F;
  reader().begin_read();
  reader().read_real(&amount);
  reader().end_read();
  // Exact equality works because each expected amount, such as 12.5 or 1234.5, is exactly
  // representable in a float.
  EXPECT_EQ(amount, c.amount);
  char choice = '?';
  if (c.answer == '?') {
    EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
    EXPECT_EQ(report(), END_OF_FILE_REPORT);
    // The end of the input was met once: no read after it.
    EXPECT_EQ(console.read_calls(), static_cast<int32_t>(c.chunks.size()) + 1);
  } else {
    read_answer(&choice);
    EXPECT_EQ(choice, c.answer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, ReaderPieces,
    ::testing::Values(
        PieceCase{"PipeAmountInTwoPieces", DeviceKind::PIPE, {"1668", "87\nd\n"}, 166887.0F, 'd'},
        PieceCase{"PipeAmountInOneBytePieces",
                  DeviceKind::PIPE,
                  {"1", "2", ".", "5", "\n", "e\n"},
                  12.5F,
                  'e'},
        PieceCase{
            "PipeQuotedAnswerInPieces", DeviceKind::PIPE, {"10", "0\n'", "e'\n"}, 100.0F, 'e'},
        PieceCase{"PipeRepeatCountInPieces", DeviceKind::PIPE, {"1", "*5\n1*", "d\n"}, 5.0F, 'd'},
        PieceCase{"PipeEndInsideTheLastLineEndsIt", DeviceKind::PIPE, {"12", "34.5"}, 1234.5F, '?'},
        PieceCase{"FileShortReadEndsItsLine", DeviceKind::DISK, {"12", "34\n"}, 12.0F, '3'},
        PieceCase{"FileEndRightAfterAFullReadEndsItsLine",
                  DeviceKind::DISK,
                  {std::string(129, ' ') + "100"},
                  100.0F,
                  '?'}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct EndCase {
  const char* name;
  DeviceKind input;
  // Empty means that nothing is scripted, so the first read already meets the end.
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

// A Ctrl-Z (0x1a) right before the line end ends the input even when text precedes it: "ab" is not
// delivered as a last record.
INSTANTIATE_TEST_SUITE_P(
    Ends, ReaderEnd,
    ::testing::Values(EndCase{"EmptyPipe", DeviceKind::PIPE, ""},
                      EndCase{"EmptyFile", DeviceKind::DISK, ""},
                      EndCase{"CtrlDOnTheTerminal", DeviceKind::CHARACTER, ""},
                      EndCase{"CtrlZThenEnter", DeviceKind::CHARACTER, "\x1a\r\n"},
                      EndCase{"CtrlZLastBeforeEnter", DeviceKind::CHARACTER, "ab\x1a\r\n"},
                      EndCase{"CtrlZLastBeforeCrLfInAFile", DeviceKind::DISK, "ab\x1a\r\n"},
                      // Lines that fill the record, so that the read is a full one.
                      EndCase{"CtrlZLastBeforeCrLfFillingAFileRecord", DeviceKind::DISK,
                              std::string(listio::RECORD_CAPACITY - 3, ' ') + "\x1a\r\n"},
                      EndCase{"CtrlZLastBeforeCrLfFillingAPipeRecord", DeviceKind::PIPE,
                              std::string(listio::RECORD_CAPACITY - 3, 'a') + "\x1a\r\n"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(Reader, FailedReadIsReported) {
  // A failing read has its own report, 6500, distinct from the 6501 of an ended input.
  console.script_read_failure();
  char choice = '?';
  EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
  EXPECT_EQ(report(), expected_report("6500", "file not open for reading or file locked"));
}

TEST_F(Reader, TerminalInputEndsTheOpenPromptLineAndTheTypedLineEndsIt) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  listio::UnitRecord& shared = units().shared;
  // Sets up the state after a prompt without a line end: the shared unit last used descriptor 1
  // and still owes a CR LF.
  shared.pending_line_end = true;
  shared.descriptor = 1;
  console.script_read("e\r\n");
  char choice = '?';
  reader().begin_read();
  EXPECT_TRUE(console.writes().empty());  // begin_read writes nothing
  // The first item triggers the read, and the owed line end goes out before it. Afterwards the
  // unit is on descriptor 0 and owes nothing, since the typed Enter has ended the line.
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
  // Two line ends: one closes the prompt line ahead of the read, as in the test above. The other
  // is out by the time the run exits, because no Enter was typed to end the input line.
  EXPECT_EQ(escaped(console.output(1)), "\\r\\n\\r\\n");
}

TEST_F(Reader, RedirectedInputWritesNoLineEnd) {
  // With redirected input the output unit keeps its own pending line end, and reading must neither
  // write nor clear it.
  units().standard_output.pending_line_end = true;
  console.script_read("e\n");
  char choice = '?';
  read_answer(&choice);
  EXPECT_TRUE(console.writes().empty());
  EXPECT_TRUE(units().standard_output.pending_line_end);
}

TEST_F(Reader, StatementWithoutItemsDiscardsOneWholeTypedLine) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  // Each typed line is a separate read. The empty statement has to fetch and drop the first one
  // itself, otherwise the answer would be 'a'.
  console.script_read("abc\r\n");
  console.script_read("d\r\n");
  reader().begin_read();
  reader().end_read();
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'd');
}

TEST_F(Reader, StatementWithoutItemsOnAPipeDiscardsTheRestOfTheLine) {
  // Both lines arrive in one piece, so end_read must stop after the first LF; dropping the whole
  // buffer would lose the 'd'.
  console.script_read("abc\nd\n");
  reader().begin_read();
  reader().end_read();
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'd');
}

}  // namespace
