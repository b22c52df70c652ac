#include "listio/scanner.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "listio/reader.h"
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

}  // namespace
