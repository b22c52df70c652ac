#include "listio/scanner.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listio/reader.h"
#include "listio/unit_record.h"
#include "tests/support/console_test.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

using platform::DeviceKind;
using test_support::escaped;

// Runs input statements against scripted typed lines, on a terminal (one read per line,
// ending CR LF) or on a pipe (LF endings, 132-byte reads).
class Scanning : public test_support::ConsoleTest {
 protected:
  void type_lines(bool terminal, const std::vector<std::string>& lines) {
    use_console(terminal ? DeviceKind::CHARACTER : DeviceKind::PIPE,
                terminal ? DeviceKind::CHARACTER : DeviceKind::PIPE);
    std::string stream;
    for (const std::string& line : lines) {
      if (terminal) {
        console.script_read(line + "\r\n");
      } else {
        stream += line + "\n";
      }
    }
    if (!terminal) {
      console.script_read(stream);
    }
  }

  void read_answer(char* choice) {
    reader().begin_read();
    reader().read_text(choice, 1);
    reader().end_read();
  }

  void read_amount(float* amount) {
    reader().begin_read();
    reader().read_real(amount);
    reader().end_read();
  }

  // The error number of the report, such as "F6103", or "" when none was printed.
  std::string reported_number() const {
    const std::string report = console.output(2);
    const std::string head = "\r\nrun-time error ";
    return report.rfind(head, 0) == 0 ? report.substr(head.size(), 5) : report;
  }
};

struct AnswerCase {
  const char* line;
  char choice;         // expected afterwards (initially '?')
  const char* report;  // expected error number, or ""
};

const AnswerCase ANSWERS[] = {
    {"d", 'd', ""},
    {"dollar", 'd', ""},
    {"e,d", 'e', ""},
    {"ed", 'e', ""},
    {"   e   ", 'e', ""},
    {"\te", 'e', ""},
    {"'e'", 'e', ""},
    {"\"e\"", 'e', ""},
    {"'dollar'", 'd', ""},
    {"'''e'", '\'', ""},
    {"(d)", 'd', ""},
    {"D", 'D', ""},
    {"2*d", 'd', ""},
    {",", '?', ""},
    {"''", '?', ""},
    {"/", '?', ""},
    {"2*", '?', ""},
    {"()", '?', ""},
    {"\x1a"
     "xy",
     '\x1a', ""},
    {"d*", '?', "F6101"},
    {"*", '?', "F6502"},
    {"0*d", '?', "F6502"},
    {"-2*d", '?', "F6502"},
    {"16#FFFFFFFF*d", '?', "F6502"},
    {"2*3*d", '?', "F6503"},
    {"1#1*d", '?', "F6303"},
    {"37#1*d", '?', "F6303"},
    {"16#1#1*d", '?', "F6302"},
    {"99999999999*d", '?', "F6100"},
};

TEST_F(Scanning, AnswerLinesGiveTheDocumentedCharacter) {
  for (bool terminal : {false, true}) {
    for (const AnswerCase& c : ANSWERS) {
      SCOPED_TRACE(std::string(terminal ? "terminal: " : "pipe: ") + escaped(c.line));
      type_lines(terminal, {c.line});
      char choice = '?';
      if (*c.report == '\0') {
        read_answer(&choice);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(console.output(2), "");
      } else {
        EXPECT_EQ(run_to_exit([&] { read_answer(&choice); }), 1);
        EXPECT_EQ(reported_number(), c.report);
        EXPECT_EQ(choice, '?');
      }
    }
  }
}

struct AmountCase {
  const char* line;
  uint32_t bits;       // expected afterwards (initially 42.0)
  const char* report;  // expected error number, or ""
};

constexpr uint32_t UNCHANGED = 0x42280000;  // 42.0

const AmountCase AMOUNTS[] = {
    {"100", 0x42C80000, ""},       {"   1.5e3   ", 0x44BB8000, ""},
    {"1,2", 0x3F800000, ""},       {"1 2", 0x3F800000, ""},
    {"5/", 0x40A00000, ""},        {"3*7", 0x40E00000, ""},
    {"16#A*7", 0x40E00000, ""},    {",", UNCHANGED, ""},
    {",5", UNCHANGED, ""},         {"/", UNCHANGED, ""},
    {"2*", UNCHANGED, ""},         {"()", UNCHANGED, ""},
    {"abc", UNCHANGED, "F6103"},   {"1e40", UNCHANGED, "F6104"},
    {"1e400", UNCHANGED, "F6102"}, {"'100'", UNCHANGED, "F6504"},
    {"(5)", UNCHANGED, "F6504"},   {"2*3*4", UNCHANGED, "F6503"},
    {"1*2*5", UNCHANGED, "F6503"},
};

TEST_F(Scanning, AmountLinesGiveTheDocumentedValue) {
  for (bool terminal : {false, true}) {
    for (const AmountCase& c : AMOUNTS) {
      SCOPED_TRACE(std::string(terminal ? "terminal: " : "pipe: ") + escaped(c.line));
      type_lines(terminal, {c.line});
      float amount = std::bit_cast<float>(UNCHANGED);
      if (*c.report == '\0') {
        read_amount(&amount);
        EXPECT_EQ(console.output(2), "");
      } else {
        EXPECT_EQ(run_to_exit([&] { read_amount(&amount); }), 1);
        EXPECT_EQ(reported_number(), c.report);
      }
      EXPECT_EQ(std::bit_cast<uint32_t>(amount), c.bits);
    }
  }
}

TEST_F(Scanning, EmptyAndBlankLinesAreSkippedWhileAValueIsLookedFor) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    type_lines(terminal, {"", "   ", "\t", "e"});
    char choice = '?';
    read_answer(&choice);
    EXPECT_EQ(choice, 'e');
  }
}

TEST_F(Scanning, EachStatementTakesItsValueFromTheNextLine) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    type_lines(terminal, {"d 100", "1,2", "7"});
    char choice = '?';
    float amount = 0.0f;
    read_answer(&choice);
    EXPECT_EQ(choice, 'd');
    read_amount(&amount);
    EXPECT_EQ(amount, 1.0f);  // 100 went with the rest of the answer's line
    read_amount(&amount);
    EXPECT_EQ(amount, 7.0f);
  }
}

TEST_F(Scanning, CommaAfterBlanksBelongsToThemAndTwoCommasGiveANull) {
  type_lines(false, {"5 , 6", "5,,6"});
  float a = 0.0f, b = 0.0f, c = 0.0f;
  reader().begin_read();
  reader().read_real(&a);
  reader().read_real(&b);
  reader().end_read();
  EXPECT_EQ(a, 5.0f);
  EXPECT_EQ(b, 6.0f);
  a = b = c = -1.0f;
  reader().begin_read();
  reader().read_real(&a);
  reader().read_real(&b);
  reader().read_real(&c);
  reader().end_read();
  EXPECT_EQ(a, 5.0f);
  EXPECT_EQ(b, -1.0f);
  EXPECT_EQ(c, 6.0f);
}

TEST_F(Scanning, RepeatCopiesAndSlashFillLaterItems) {
  type_lines(false, {"2*4 3/ 9"});
  float a = 0.0f, b = 0.0f, c = 0.0f, d = -1.0f;
  reader().begin_read();
  reader().read_real(&a);
  reader().read_real(&b);
  reader().read_real(&c);
  reader().read_real(&d);
  reader().end_read();
  EXPECT_EQ(a, 4.0f);
  EXPECT_EQ(b, 4.0f);
  EXPECT_EQ(c, 3.0f);
  EXPECT_EQ(d, -1.0f);
}

TEST_F(Scanning, CommaStartingTheLineAfterAValueBelongsToThatValuesLineEnd) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    type_lines(terminal, {"5", ",6"});
    float a = 0.0f, b = 0.0f;
    reader().begin_read();
    reader().read_real(&a);
    reader().read_real(&b);
    reader().end_read();
    EXPECT_EQ(a, 5.0f);
    EXPECT_EQ(b, 6.0f);
  }
}

TEST_F(Scanning, CommaAtTheEndOfARecordGivesNoNullForTheNextLine) {
  type_lines(false, {"5,", "6"});
  float a = 0.0f, b = 0.0f;
  reader().begin_read();
  reader().read_real(&a);
  reader().read_real(&b);
  reader().end_read();
  EXPECT_EQ(a, 5.0f);
  EXPECT_EQ(b, 6.0f);
}

TEST_F(Scanning, TextItemIsCutOrFilledWithBlanks) {
  type_lines(false, {"ab", "'x'", "abcdef"});
  char text[4] = {'?', '?', '?', '?'};
  reader().begin_read();
  reader().read_text(text, 4);
  reader().end_read();
  EXPECT_EQ(std::string(text, 4), "ab  ");
  reader().begin_read();
  reader().read_text(text, 4);
  reader().end_read();
  EXPECT_EQ(std::string(text, 4), "x   ");
  reader().begin_read();
  reader().read_text(text, 4);
  reader().end_read();
  EXPECT_EQ(std::string(text, 4), "abcd");
}

// A value longer than the kept text: its bytes beyond the kept part are consumed, never
// stored past the buffer.
TEST_F(Scanning, OverlongValuesAreConsumedAndRefusedWithoutOverrunningTheValueText) {
  const std::string digits(600, '1');
  struct Case {
    std::string line;
    const char* report;
  } cases[] = {
      {digits, "F6103"},
      {digits + "*5", "F6100"},
      {"'" + digits + "'", "F6504"},
      {"(" + digits + ")", "F6504"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 3));
    type_lines(false, {c.line});
    float amount = 0.0f;
    EXPECT_EQ(run_to_exit([&] { read_amount(&amount); }), 1);
    EXPECT_EQ(reported_number(), c.report);
  }
  type_lines(false, {"x" + digits, "e"});
  char choice = '?';
  read_answer(&choice);
  EXPECT_EQ(choice, 'x');
  read_answer(&choice);
  EXPECT_EQ(choice, 'e');
}

TEST_F(Scanning, QuotedValueContinuesWithTheFirstByteOfTheNextRecord) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    type_lines(terminal, {"'ab", "cd' x", "e"});
    char text[4] = {};
    reader().begin_read();
    reader().read_text(text, 4);
    reader().end_read();
    EXPECT_EQ(std::string(text, 4), "abcd");
    char choice = '?';
    read_answer(&choice);
    EXPECT_EQ(choice, 'e');
  }
}

TEST_F(Scanning, RepeatedNullsEndedByTheLineEndDoNotSwallowTheNextLine) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    type_lines(terminal, {"2*", "7"});
    float amount = 1.0f;
    read_amount(&amount);
    EXPECT_EQ(amount, 1.0f);
    read_amount(&amount);
    EXPECT_EQ(amount, 7.0f);
  }
}

TEST_F(Scanning, ParenthesizedValueClosingOnALaterLineDiscardsTheRestOfThatLine) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    type_lines(terminal, {"(d", "e) x", "f"});
    char text[2] = {};
    reader().begin_read();
    reader().read_text(text, 2);
    reader().end_read();
    EXPECT_EQ(std::string(text, 2), "de");
    char choice = '?';
    read_answer(&choice);
    EXPECT_EQ(choice, 'f');
  }
}

// Pieces of generated input lines: values of every form, separators, and runs of blanks and
// tabs long enough to span whole words and whole records.
constexpr std::array<std::string_view, 24> INPUT_PIECES = {
    "d", "e", "12.5", "-3e4", "1e39",  "abc", "'q''x'", "\"e\"", "(1 2", ")",  "2*", "3*5",
    "/", ",", " ",    "\t",   "  \t ", "x.y", "0*1",    "7",     "'a",   "b'", ".",  "1e",
};

// The same with carriage returns, which end a record as a line feed does, alone and before
// line feeds.
constexpr std::array<std::string_view, 27> PIECES_WITH_CARRIAGE_RETURNS = {
    "d",   "e",  "12.5", "-3e4", "1e39", "abc", "'q''x'", "\"e\"", "(1 2",
    ")",   "2*", "3*5",  "/",    ",",    " ",   "\t",     "  \t ", "x.y",
    "0*1", "7",  "'a",   "b'",   ".",    "1e",  "\r",     "\r",    "\r\n",
};

// How generated sessions are made: their pieces, the longest run of blanks between them, and
// the line end.
struct SessionShape {
  std::span<const std::string_view> pieces;
  uint32_t blank_runs;  // runs of 0 to blank_runs - 1 blanks
  std::string_view line_end;
};

// Up to 6 lines of up to 4 pieces or runs of blanks each; the last line ends or not.
std::string generate_input(std::mt19937& random, const SessionShape& shape) {
  auto pick = [&random](uint32_t count) { return static_cast<uint32_t>(random() % count); };
  std::string input;
  const uint32_t lines = pick(6) + 1;
  for (uint32_t line = 0; line < lines; ++line) {
    const uint32_t pieces = pick(5);
    for (uint32_t piece = 0; piece < pieces; ++piece) {
      if (pick(4) == 0) {
        input.append(pick(shape.blank_runs), ' ');
      } else {
        input += shape.pieces[pick(static_cast<uint32_t>(shape.pieces.size()))];
      }
    }
    if (line + 1 < lines || pick(2) == 0) {
      input += shape.line_end;
    }
  }
  return input;
}

// The reads that hand over `input`: one (the fake cuts it into records), or one per byte.
std::vector<std::string> whole_reads(const std::string& input) {
  return {input};
}

std::vector<std::string> byte_reads(const std::string& input) {
  std::vector<std::string> reads;
  for (char byte : input) {
    reads.emplace_back(1, byte);
  }
  return reads;
}

// Reads of 1 to 132 bytes, so that record ends fall anywhere, also between a CR and its LF.
std::vector<std::string> random_reads(const std::string& input, std::mt19937& random) {
  std::vector<std::string> reads;
  for (size_t start = 0; start < input.size();) {
    const size_t length = 1 + random() % 132;
    reads.push_back(input.substr(start, length));
    start += length;
  }
  return reads;
}

// One read per line, as a terminal hands over typed lines.
std::vector<std::string> line_reads(const std::string& input) {
  std::vector<std::string> reads;
  for (size_t start = 0; start < input.size();) {
    const size_t feed = input.find('\n', start);
    const size_t end = feed == std::string::npos ? input.size() : feed + 1;
    reads.push_back(input.substr(start, end - start));
    start = end;
  }
  return reads;
}

// The values and the end a generated session left, and the report and status if it failed.
struct ScanOutcome {
  std::string values;
  std::string report;
  int32_t status = -1;
};

class GeneratedScanning : public Scanning {
 protected:
  // How a statement of one item is made: item by item (begin_read, the transfer, end_read), or
  // with the reader's one-item statement, which takes a value on a line of its own at once.
  enum class OneItem { BY_ITEMS, STATEMENT };

  // Runs one input statement per entry of `items`, with that many items: a text of 2 bytes or
  // a real, by turns as the bits of `kinds` say, on input from `device` handed over by `reads`.
  ScanOutcome run(DeviceKind device, const std::vector<std::string>& reads,
                  const std::vector<int32_t>& items, uint32_t kinds,
                  OneItem one_item = OneItem::BY_ITEMS) {
    use_console(device, DeviceKind::PIPE);
    for (const std::string& read : reads) {
      console.script_read(read);
    }
    // With AddressSanitizer, the bytes of the record buffer that no read delivered are out of
    // bounds: the scanner must not look at them.
    console.expect_reads_into(units().shared.buffer.data(), listio::RECORD_CAPACITY, true);
    ScanOutcome outcome;
    uint32_t kind_bits = kinds;
    try {
      for (int32_t count : items) {
        char text[2] = {'?', '?'};
        float real = -1.0f;
        if (count == 1 && one_item == OneItem::STATEMENT) {
          if ((kind_bits & 1) != 0) {
            reader().read_real_statement(&real);
          } else {
            reader().read_text_statement(text, 2);
          }
          kind_bits = (kind_bits >> 1) | (kind_bits << 31);
          outcome.values +=
              std::string(text, 2) + ":" + std::to_string(std::bit_cast<uint32_t>(real)) + " ";
          continue;
        }
        reader().begin_read();
        for (int32_t item = 0; item < count; ++item) {
          if ((kind_bits & 1) != 0) {
            reader().read_real(&real);
          } else {
            reader().read_text(text, 2);
          }
          kind_bits = (kind_bits >> 1) | (kind_bits << 31);
        }
        reader().end_read();
        outcome.values +=
            std::string(text, 2) + ":" + std::to_string(std::bit_cast<uint32_t>(real)) + " ";
      }
    } catch (const test_support::ProcessExit& exit) {
      outcome.status = exit.status;
    }
    console.unpoison_buffer();
    outcome.report = console.output(2);
    return outcome;
  }

  // Statements of 0 to 3 items each, and which items are reals.
  struct Statements {
    std::vector<int32_t> items;
    uint32_t kinds = 0;
  };

  static Statements generate_statements(std::mt19937& random) {
    Statements statements;
    statements.items.resize(random() % 5 + 1);
    for (int32_t& count : statements.items) {
      count = static_cast<int32_t>(random() % 4);
    }
    statements.kinds = static_cast<uint32_t>(random());
    return statements;
  }

  // Runs the statements on the two ways of handing over the same input and compares them: the
  // statements of one item made item by item and as one-item statements on the first way, item
  // by item on the reference.
  void expect_same(DeviceKind device, const std::vector<std::string>& reads,
                   const std::vector<std::string>& reference_reads, const Statements& statements) {
    const ScanOutcome reference =
        run(DeviceKind::PIPE, reference_reads, statements.items, statements.kinds);
    for (const OneItem one_item : {OneItem::BY_ITEMS, OneItem::STATEMENT}) {
      SCOPED_TRACE(one_item == OneItem::BY_ITEMS ? "item by item" : "one-item statements");
      const ScanOutcome outcome = run(device, reads, statements.items, statements.kinds, one_item);
      EXPECT_EQ(outcome.values, reference.values);
      EXPECT_EQ(escaped(outcome.report), escaped(reference.report));
      EXPECT_EQ(outcome.status, reference.status);
    }
  }
};

// Blanks are skipped sixteen bytes at a time, the rest of a line is searched for its line feed in
// the bytes already read, and a value that fills its line up to the line end is taken in one pass
// and assigned from the record: handed over a byte per read, every such run is one byte long
// and no record holds a value with its line end, so the two ways of reading a pipe compare the
// quick paths with the byte-by-byte scan.
TEST_F(GeneratedScanning, SessionsGiveTheSameValuesAndFailuresWholeAndAByteAtATime) {
  std::mt19937 random(4);
  const SessionShape shape{INPUT_PIECES, 300, "\n"};
  for (int32_t round = 0; round < 1500; ++round) {
    const std::string input = generate_input(random, shape);
    const Statements statements = generate_statements(random);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << escaped(input));
    expect_same(DeviceKind::PIPE, whole_reads(input), byte_reads(input), statements);
  }
}

// A value ended by a CR is assigned from the record only when the record holds the LF after
// it, since finishing the record would otherwise read the next one over the value: reads of
// every length put the end of a record before and after that LF.
TEST_F(GeneratedScanning, SessionsWithCarriageReturnsGiveTheSameValuesAndFailuresInAnyReads) {
  std::mt19937 random(5);
  for (int32_t round = 0; round < 1500; ++round) {
    const SessionShape shape{PIECES_WITH_CARRIAGE_RETURNS, 200, round % 2 == 0 ? "\r\n" : "\n"};
    const std::string input = generate_input(random, shape);
    const Statements statements = generate_statements(random);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << escaped(input));
    expect_same(DeviceKind::PIPE, whole_reads(input), byte_reads(input), statements);
    expect_same(DeviceKind::PIPE, random_reads(input, random), byte_reads(input), statements);
  }
}

// A value whose line ends in the last bytes of a full record, or whose line runs on into the
// next record, at every place the scan of four bytes at a time can reach the record's end;
// against a pipe read a byte at a time and one that hands over a line per read.
TEST_F(GeneratedScanning, ValuesEndingAtTheEndOfAFullRecordGiveTheSameValuesWholeAndAByteAtATime) {
  for (int32_t value_end = listio::RECORD_CAPACITY - 9; value_end <= listio::RECORD_CAPACITY + 9;
       ++value_end) {
    for (int32_t length = 1; length <= 12; ++length) {
      const int32_t value_start = value_end - length;
      // The first statement takes "d" and the rest of its line, up to the value's line.
      const std::string input =
          "d" + std::string(static_cast<size_t>(value_start - 2), ' ') + "\n" +
          std::string("123456789012").substr(0, static_cast<size_t>(length)) + "\n\ne\n";
      const Statements statements{{1, 1, 1, 1}, 0b0010};
      SCOPED_TRACE(::testing::Message()
                   << "value at " << value_start << ", " << length << " bytes");
      const Statements answers{{1, 1, 1, 1}, 0};
      for (const Statements& kinds : {statements, answers}) {
        expect_same(DeviceKind::PIPE, whole_reads(input), byte_reads(input), kinds);
        expect_same(DeviceKind::PIPE, whole_reads(input), line_reads(input), kinds);
      }
    }
  }
}

// Runs of blanks and tabs are skipped a block of bytes at a time, and the bytes left at the end
// of a record in the block that ends it. Runs before a value and after it, of every length up
// to past two blocks of 64 bytes, start at every place in the first blocks of a record and end at
// every place around its end and in the next record; blanks, tabs and both mixed, with a tab also
// as the last byte of a run. Against a pipe read a byte at a time, whose records of one byte
// are skipped byte by byte.
TEST_F(GeneratedScanning, BlankRunsAroundEveryBlockAndRecordEndGiveTheValuesOfAByteAtATime) {
  constexpr std::array<std::string_view, 4> FILLS = {" ", "\t", " \t", "  \t"};
  constexpr int32_t LONGEST_RUN = 140;
  constexpr int32_t EARLY_STARTS = 34;
  constexpr int32_t ENDS_AROUND_RECORD_END = 17;
  // The first statement takes the text before the comma and the amount after the run, the
  // second the answer on the next line.
  const Statements statements{{2, 1}, 0b010};
  auto check = [&](int32_t run_start, int32_t length, std::string_view fill) {
    std::string run;
    while (static_cast<int32_t>(run.size()) < length) {
      run += fill;
    }
    run.resize(static_cast<size_t>(length));
    const std::string input =
        std::string(static_cast<size_t>(run_start - 1), 'a') + "," + run + "7" + run + "\ne\n";
    SCOPED_TRACE(::testing::Message()
                 << "run of " << length << " at " << run_start << ": " << escaped(input));
    expect_same(DeviceKind::PIPE, whole_reads(input), byte_reads(input), statements);
  };
  for (std::string_view fill : FILLS) {
    for (int32_t length = 0; length <= LONGEST_RUN; ++length) {
      for (int32_t run_start = 1; run_start <= EARLY_STARTS; ++run_start) {
        check(run_start, length, fill);
      }
      for (int32_t run_end = listio::RECORD_CAPACITY - ENDS_AROUND_RECORD_END;
           run_end <= listio::RECORD_CAPACITY + ENDS_AROUND_RECORD_END; ++run_end) {
        if (run_end - length > EARLY_STARTS) {
          check(run_end - length, length, fill);
        }
      }
    }
  }
}

// Lines as a dialog's answers and amounts are typed, one value that fills its line, and now
// and then another line.
constexpr std::array<std::string_view, 4> ANSWER_LINES = {"d", "e", "x", "dollar"};
constexpr std::array<std::string_view, 10> AMOUNT_LINES = {
    "100",
    "12.5",
    "1.5e3",
    "0.807",
    "1e-45",
    "-3907.375",
    "205695.4",
    "6.240517e-5",
    "12345678901234567890",
    "0.34862730000000000000000001",
};
constexpr std::array<std::string_view, 6> OTHER_LINES = {" 7", "8 ", "", "2*", "1,2", "abc"};

// A value that runs on from one record into the next is collected and finished in one pass
// when the next record holds its line end. A pipe that hands over one line per read never
// ends a record inside a value of these short lines, while reads of a full record, or of any
// length, end records anywhere in them.
TEST_F(GeneratedScanning, ValuesRunningIntoTheNextRecordGiveTheValuesAndFailuresOfLineReads) {
  std::mt19937 random(7);
  for (int32_t round = 0; round < 300; ++round) {
    const std::string_view line_end = round % 2 == 0 ? "\r\n" : "\n";
    // One item a statement, as the dialog reads, on a line typed for its kind.
    Statements statements{std::vector<int32_t>(100, 1), static_cast<uint32_t>(random())};
    std::string input;
    for (uint32_t statement = 0; statement < 100; ++statement) {
      if (random() % 20 == 0) {
        input += OTHER_LINES[random() % OTHER_LINES.size()];
      } else if ((statements.kinds >> (statement % 32) & 1) != 0) {
        input += AMOUNT_LINES[random() % AMOUNT_LINES.size()];
      } else {
        input += ANSWER_LINES[random() % ANSWER_LINES.size()];
      }
      input += line_end;
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << escaped(input));
    expect_same(DeviceKind::PIPE, whole_reads(input), line_reads(input), statements);
    expect_same(DeviceKind::PIPE, random_reads(input, random), line_reads(input), statements);
    expect_same(DeviceKind::PIPE, whole_reads(input), byte_reads(input), statements);
  }
}

// Amount lines at the edges of the digit front's reading of a number up to its line end: signs
// and points alone or doubled, exponents of no digit to five, 19 and 20 digits, a point at each
// end, numbers followed by another byte of a value or a separator, values the conversion refuses.
constexpr std::array<std::string_view, 41> PLAIN_EDGE_LINES = {
    "7",
    "-7",
    "+.5",
    "5.",
    ".",
    "-",
    "+",
    "1e",
    "1e+",
    "1e-0045",
    "1e1234",
    "1e12345",
    "1d5",
    "1D-5",
    "1+5",
    "1-5",
    "1.5.3",
    "1.5x",
    "1e5x",
    "9999999999999999999",
    "1e39",
    "-1e39",
    "3.4028235e38",
    "1e-46",
    "0",
    "-0",
    "0e9999",
    "12.5,",
    "12.5 ",
    "12.5/",
    "12.5'",
    "1*5",
    "\t5",
    "1234567.8",
    "12345678.9",
    "0.1234567890123456789",
    "e5",
    "00000000000000000001",
    "1234567890123456789.",
    "-12345678.90123456e-12",
    "12345678901234567890",
};

// Answers and amounts by turns, as the dialog reads them, with the amounts at the edges of the
// one-pass reading, now and then another line, and now and then a statement without items,
// which discards a line: the one-item statements take what they can from the record and leave
// the rest to the scan, on a pipe and on a file.
TEST_F(GeneratedScanning, PlainAmountsOnLinesOfTheirOwnGiveTheValuesAndFailuresOfTheScan) {
  std::mt19937 random(8);
  constexpr uint32_t KINDS = 0xAAAAAAAA;  // a text, then a real, by turns
  for (int32_t round = 0; round < 600; ++round) {
    const std::string_view line_end = round % 2 == 0 ? "\n" : "\r\n";
    Statements statements{{}, KINDS};
    std::string input;
    uint32_t item = 0;
    for (int32_t statement = 0; statement < 60; ++statement) {
      const bool real = (KINDS >> (item % 32) & 1) != 0;
      const int32_t count = random() % 10 == 0 ? 0 : 1;
      statements.items.push_back(count);
      item += static_cast<uint32_t>(count);
      if (random() % 20 == 0) {
        input += OTHER_LINES[random() % OTHER_LINES.size()];
      } else if (!real) {
        input += ANSWER_LINES[random() % ANSWER_LINES.size()];
      } else if (random() % 8 == 0) {
        input += PLAIN_EDGE_LINES[random() % PLAIN_EDGE_LINES.size()];
      } else {
        input += AMOUNT_LINES[random() % AMOUNT_LINES.size()];
      }
      input += line_end;
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << escaped(input));
    expect_same(DeviceKind::PIPE, whole_reads(input), byte_reads(input), statements);
    expect_same(DeviceKind::PIPE, random_reads(input, random), byte_reads(input), statements);
    expect_same(DeviceKind::DISK, whole_reads(input), line_reads(input), statements);
  }
}

// A terminal hands over one typed line per read and its record is only marked empty when it is
// finished, so a value is assigned from it also after a CR. A terminal's lines are a pipe's
// lines: the same session typed line by line gives what a pipe read a byte at a time gives.
// Lines stay short of the 130 characters a terminal line may hold.
TEST_F(GeneratedScanning, TerminalSessionsGiveTheValuesAndFailuresOfAPipeReadAByteAtATime) {
  std::mt19937 random(6);
  for (int32_t round = 0; round < 1500; ++round) {
    const SessionShape shape{PIECES_WITH_CARRIAGE_RETURNS, 20, round % 2 == 0 ? "\r\n" : "\n"};
    const std::string input = generate_input(random, shape);
    const Statements statements = generate_statements(random);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << escaped(input));
    expect_same(DeviceKind::CHARACTER, line_reads(input), byte_reads(input), statements);
  }
}

}  // namespace
