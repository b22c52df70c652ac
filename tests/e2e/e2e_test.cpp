// End-to-end sessions of the built dollar-euro program: standard input from a file, from a
// pipe or typed on a terminal, standard output to a pipe, a file or the same terminal, and a
// few broken set-ups. Every byte of standard output and standard error and the way the
// process ends are compared with what the dialog must produce.
//
// A session is a script of the program's console events: output records, input statements
// (with the bytes a file or pipe holds for them and the keys typed for them on a terminal),
// and the stop. The expected standard output follows from the script by the line-end rule:
// every record is preceded by the CR LF its predecessor owes; on a terminal shared by input
// and output, an input statement writes the owed CR LF before it reads and the user's line
// end settles it; the stop and the exit each end a line still owed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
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

// ---------------------------------------------------------------------------------------
// What the program writes, beyond the texts every session shares.

// Result lines of these sessions alone.
constexpr std::string_view FIFTY_DOLLARS = "      50.000000 dollar is       40.350000 euro";
constexpr std::string_view LARGEST_DOLLARS = "   3.402823E+38 dollar is    2.746078E+38 euro";
constexpr std::string_view MINUS_LARGEST_DOLLARS = "  -3.402823E+38 dollar is   -2.746078E+38 euro";
constexpr std::string_view SMALLEST_DOLLARS = "   1.401298E-45 dollar is    1.401298E-45 euro";
constexpr std::string_view TWO_TO_THE_24_DOLLARS = "   1.677722E+07 dollar is    1.353921E+07 euro";
// The dollar amount that 100 euros leave behind (123.9 stored as 123.89999389648438),
// converted again, and the euro amount that conversion leaves behind, converted again.
constexpr std::string_view LEFTOVER_DOLLARS = "     123.900000 dollar is       99.987290 euro";
constexpr std::string_view LEFTOVER_EUROS = "      99.987290 euro is      123.884200 dollar";

const std::string END_OF_FILE_REPORT = test_support::read_report("6501", "end of file encountered");
const std::string NOT_OPEN_REPORT =
    test_support::read_report("6500", "file not open for reading or file locked");
const std::string BUFFER_OVERFLOW_REPORT =
    test_support::read_report("6407", "terminal buffer overflow");
const std::string NO_SPACE_REPORT = test_support::write_report("6422", "no space left on device");
const std::string READ_ONLY_REPORT =
    test_support::write_report("6421", "file read-only or locked against writing");
const std::string OVERFLOW_REPORT = test_support::math_report("6104", "overflow");

constexpr std::string_view INTEGER_OVERFLOW = "INTEGER overflow on input";
constexpr std::string_view INVALID_INTEGER = "invalid INTEGER";
constexpr std::string_view REAL_INDEFINITE = "REAL indefinite ( uninitialized or previous error )";
constexpr std::string_view INVALID_REAL = "invalid REAL";
constexpr std::string_view REAL_OVERFLOW = "REAL math overflow";
constexpr std::string_view MULTIPLE_RADIX = "multiple radix specifiers";
constexpr std::string_view ILLEGAL_RADIX = "illegal radix specifier";
constexpr std::string_view POSITIVE_REPEAT_EXPECTED = "positive integer expected in repeat field";
constexpr std::string_view MULTIPLE_REPEAT = "multiple repeat field";
constexpr std::string_view INVALID_NUMBER = "invalid number in input";

// Sizes of the console records.
constexpr std::size_t RECORD_CAPACITY = 132;
constexpr std::size_t LONGEST_TYPED_LINE = RECORD_CAPACITY - LINE_END.size();
constexpr std::size_t VALUE_TEXT_CAPACITY = 520;

// Keys typed on a terminal.
constexpr std::string_view CTRL_C = "\x03";
constexpr std::string_view CTRL_D = "\x04";
constexpr std::string_view CTRL_V = "\x16";
constexpr std::string_view CTRL_Z = "\x1a";

// `text` written `times` times in a row.
std::string repeated(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

// `text` preceded by as many `fill` bytes as make it `width` bytes long.
std::string left_padded(std::string_view fill, std::size_t width, std::string_view text) {
  return repeated(fill, width - text.size()) + std::string(text);
}

// ---------------------------------------------------------------------------------------
// Scripts.

// What one input statement consumes.
struct Read {
  std::string stream;  // bytes a file or a pipe holds for it
  std::string keys;    // keys typed for it on a terminal
  // The statement finishes its input line (the user's line end settles the owed CR LF)
  // before it ends or fails.
  bool takes_line = true;
  // On a terminal the keys go out with the previous ones, without waiting for the prompt.
  bool typed_ahead = false;

  Read unfinished() const {
    Read copy = *this;
    copy.takes_line = false;
    return copy;
  }
  Read ahead() const {
    Read copy = *this;
    copy.typed_ahead = true;
    return copy;
  }
};

// Lines (separated by '\n') each ended by LF in a stream and by Enter on a terminal.
Read typed(std::string_view lines) {
  Read read;
  for (const char byte : lines) {
    read.keys += byte == '\n' ? ENTER : std::string_view(&byte, 1);
  }
  read.stream = std::string(lines) + "\n";
  read.keys += ENTER;
  return read;
}

// The same line as a stream holds it and as it is typed on a terminal.
Read stream_and_keys(std::string stream, std::string typed_keys) {
  Read read;
  read.stream = std::move(stream);
  read.keys = std::move(typed_keys);
  return read;
}

// Bytes only a file or a pipe can hold.
Read stream_bytes(std::string bytes) {
  return stream_and_keys(std::move(bytes), {});
}

// Keys only a terminal can give.
Read keys(std::string typed_keys) {
  return stream_and_keys({}, std::move(typed_keys));
}

// The input ends: the stream is over, or Ctrl-D is typed at the start of a line.
Read end_of_input() {
  return keys(std::string(CTRL_D)).unfinished();
}

// A line whose last character before the line end is Ctrl-Z (typed as Ctrl-V Ctrl-Z).
Read ctrl_z_line(std::string_view before) {
  return stream_and_keys(
      std::string(before) + std::string(CTRL_Z) + "\r\n",
      std::string(before) + std::string(CTRL_V) + std::string(CTRL_Z) + std::string(ENTER));
}

struct Event {
  enum class Kind { RECORD, READ, STOP };
  Kind kind;
  std::string record;  // RECORD: the characters after the control blank
  Read read;           // READ
};

class Script {
 public:
  Script& record(std::string_view text) {
    events_.push_back(Event{Event::Kind::RECORD, std::string(text), {}});
    return *this;
  }
  Script& read(Read consumed) {
    events_.push_back(Event{Event::Kind::READ, {}, std::move(consumed)});
    return *this;
  }
  Script& stop() {
    events_.push_back(Event{Event::Kind::STOP, {}, {}});
    return *this;
  }
  Script& append(const Event& event) {
    events_.push_back(event);
    return *this;
  }
  // The seven banner lines and the empty statement after them.
  Script& banner() {
    for (const std::string_view line : BANNER) {
      record(line);
    }
    return record("");
  }
  Script& ask() { return record(QUESTION).record(FIRST_HINT).record(SECOND_HINT); }
  // The answer statement and the empty statement after it.
  Script& answer(Read consumed) { return read(std::move(consumed)).record(""); }
  Script& dollars(Read consumed, std::string_view result) {
    return record(DOLLAR_PROMPT).read(std::move(consumed)).record(result).record("");
  }
  Script& euros(Read consumed, std::string_view result) {
    return record(EURO_PROMPT).read(std::move(consumed)).record(result).record("");
  }
  Script& refuse() { return record(REFUSAL).stop(); }
  // Another question, the answer x, the refusal and the stop.
  Script& then_stop() { return ask().answer(typed("x")).refuse(); }

  const std::vector<Event>& events() const { return events_; }

 private:
  std::vector<Event> events_;
};

// Every session starts with the banner, the question and the two hints.
Script opening() {
  return Script().banner().ask();
}

// The standard output of a script. `shared`: input and output are both character devices,
// so one console record serves both and input statements take part in the line ends.
// `exits`: the program ends through its exit (not killed), so a line still owed is ended.
std::string expected_output(const Script& script, bool shared, bool exits) {
  e2e::ExpectedOutput out(shared);
  for (const Event& event : script.events()) {
    switch (event.kind) {
      case Event::Kind::RECORD:
        out.record(event.record);
        break;
      case Event::Kind::READ:
        out.input(event.read.takes_line);
        break;
      case Event::Kind::STOP:
        out.stop();
        break;
    }
  }
  return exits ? out.exited() : out.written();
}

// The whole input of a file or pipe session.
std::string stream_input(const Script& script) {
  std::string input;
  for (const Event& event : script.events()) {
    if (event.kind == Event::Kind::READ) {
      input += event.read.stream;
    }
  }
  return input;
}

// The typing of a terminal session: the keys of each input statement once the output up to
// its read (its own line end included) has arrived.
std::vector<e2e::Keystrokes> typing(const Script& script, bool shared) {
  std::vector<e2e::Keystrokes> batches;
  Script prefix;
  for (const Event& event : script.events()) {
    if (event.kind == Event::Kind::READ) {
      // The statement writes the owed line end before it reads; a script ending in an
      // unfinished read yields exactly that prefix.
      Script upto = prefix;
      upto.read(event.read.unfinished());
      const std::size_t await = expected_output(upto, shared, false).size();
      if (event.read.typed_ahead && !batches.empty()) {
        batches.back().bytes += event.read.keys;
      } else {
        batches.push_back(e2e::Keystrokes{await, event.read.keys});
      }
    }
    prefix.append(event);
  }
  return batches;
}

// ---------------------------------------------------------------------------------------
// Modes and cases.

struct Mode {
  std::string_view name;
  InputKind input;
  OutputKind output;
  // TERMINAL input: outside canonical mode every Enter is typed as LF, which a raw terminal
  // does not make of a CR.
  test_support::TerminalMode terminal_mode = test_support::TerminalMode::CANONICAL;
};

constexpr Mode FILE_IN{"File", InputKind::FILE, OutputKind::PIPE};
constexpr Mode PIPE_IN{"Pipe", InputKind::PIPE, OutputKind::PIPE};
constexpr Mode TERMINAL{"Terminal", InputKind::TERMINAL, OutputKind::TERMINAL};
// Terminals that a program before this one left outside canonical mode: raw, or with only
// canonical mode off, its reads waiting for one byte or for none.
constexpr Mode RAW_TERMINAL{"RawTerminal", InputKind::TERMINAL, OutputKind::TERMINAL,
                            test_support::TerminalMode::RAW};
constexpr Mode NOT_CANONICAL_TERMINAL{"NotCanonicalTerminal", InputKind::TERMINAL,
                                      OutputKind::TERMINAL,
                                      test_support::TerminalMode::NOT_CANONICAL};
constexpr Mode NO_MINIMUM_TERMINAL{"NotCanonicalNoMinimumTerminal", InputKind::TERMINAL,
                                   OutputKind::TERMINAL,
                                   test_support::TerminalMode::NOT_CANONICAL_NO_MINIMUM};
// The whole input in one packet of a socket.
constexpr Mode DATAGRAM_IN{"DatagramPacket", InputKind::DATAGRAM_SOCKET, OutputKind::PIPE};
constexpr Mode SEQUENCED_PACKET_IN{"SequencedPacket", InputKind::SEQUENCED_PACKET_SOCKET,
                                   OutputKind::PIPE};
constexpr Mode FILE_TO_FILE{"FileToFile", InputKind::FILE, OutputKind::FILE};
constexpr Mode PIPE_TO_FILE{"PipeToFile", InputKind::PIPE, OutputKind::FILE};
constexpr Mode FILE_TO_TERMINAL{"FileToTerminal", InputKind::FILE, OutputKind::TERMINAL};
constexpr Mode TERMINAL_TO_PIPE{"TerminalToPipe", InputKind::TERMINAL, OutputKind::PIPE};
constexpr Mode FILE_TO_FULL{"FileToFullDevice", InputKind::FILE, OutputKind::FULL_DEVICE};
constexpr Mode PIPE_TO_FULL{"PipeToFullDevice", InputKind::PIPE, OutputKind::FULL_DEVICE};
constexpr Mode TERMINAL_TO_FULL{"TerminalToFullDevice", InputKind::TERMINAL,
                                OutputKind::FULL_DEVICE};
constexpr Mode FILE_TO_READ_ONLY{"FileToReadOnly", InputKind::FILE, OutputKind::READ_ONLY};
constexpr Mode TERMINAL_TO_READ_ONLY{"TerminalToReadOnly", InputKind::TERMINAL,
                                     OutputKind::READ_ONLY};
constexpr Mode FILE_TO_CLOSED{"FileToClosed", InputKind::FILE, OutputKind::CLOSED};
constexpr Mode PIPE_TO_CLOSED{"PipeToClosed", InputKind::PIPE, OutputKind::CLOSED};
constexpr Mode TERMINAL_TO_CLOSED{"TerminalToClosed", InputKind::TERMINAL, OutputKind::CLOSED};
constexpr Mode FILE_TO_WIDOWED{"FileToWidowedPipe", InputKind::FILE, OutputKind::WIDOWED_PIPE};
constexpr Mode PIPE_TO_WIDOWED{"PipeToWidowedPipe", InputKind::PIPE, OutputKind::WIDOWED_PIPE};
constexpr Mode TERMINAL_TO_WIDOWED{"TerminalToWidowedPipe", InputKind::TERMINAL,
                                   OutputKind::WIDOWED_PIPE};
constexpr Mode CLOSED_TO_PIPE{"ClosedToPipe", InputKind::CLOSED, OutputKind::PIPE};
constexpr Mode CLOSED_TO_TERMINAL{"ClosedToTerminal", InputKind::CLOSED, OutputKind::TERMINAL};
constexpr Mode DIRECTORY_TO_PIPE{"DirectoryToPipe", InputKind::DIRECTORY, OutputKind::PIPE};
constexpr Mode DIRECTORY_TO_TERMINAL{"DirectoryToTerminal", InputKind::DIRECTORY,
                                     OutputKind::TERMINAL};
constexpr Mode NULL_TO_PIPE{"NullDeviceToPipe", InputKind::NULL_DEVICE, OutputKind::PIPE};
constexpr Mode NULL_TO_TERMINAL{"NullDeviceToTerminal", InputKind::NULL_DEVICE,
                                OutputKind::TERMINAL};

const std::vector<Mode> STANDARD = {FILE_IN, PIPE_IN, TERMINAL};
const std::vector<Mode> STREAMS = {FILE_IN, PIPE_IN};
const std::vector<Mode> STREAMS_AND_PACKETS = {FILE_IN, PIPE_IN, DATAGRAM_IN, SEQUENCED_PACKET_IN};
const std::vector<Mode> TERMINAL_ONLY = {TERMINAL};
const std::vector<Mode> EVERY_TERMINAL_MODE = {TERMINAL, RAW_TERMINAL, NOT_CANONICAL_TERMINAL,
                                               NO_MINIMUM_TERMINAL};
const std::vector<Mode> EVERY_CAPTURE = {
    FILE_IN, PIPE_IN, TERMINAL, FILE_TO_FILE, PIPE_TO_FILE, FILE_TO_TERMINAL, TERMINAL_TO_PIPE};

// Character devices, as the program classifies its descriptors (a closed one counts too).
bool is_character_device(InputKind kind) {
  return kind == InputKind::TERMINAL || kind == InputKind::NULL_DEVICE || kind == InputKind::CLOSED;
}
bool is_character_device(OutputKind kind) {
  return kind == OutputKind::TERMINAL || kind == OutputKind::FULL_DEVICE ||
         kind == OutputKind::READ_ONLY || kind == OutputKind::CLOSED;
}

struct Ending {
  int exit_status = 0;
  int signal_number = 0;  // non-zero: killed by this signal, no exit at all
};

Ending exits(int status) {
  return Ending{status, 0};
}
Ending killed_by(int signal_number) {
  return Ending{0, signal_number};
}

struct Case {
  Case(std::string case_name, Script case_script, std::vector<Mode> case_modes,
       std::string case_error, Ending case_ending,
       std::optional<std::string> case_literal_output = std::nullopt)
      : name(std::move(case_name)),
        script(std::move(case_script)),
        modes(std::move(case_modes)),
        error(std::move(case_error)),
        ending(case_ending),
        literal_output(std::move(case_literal_output)) {}

  std::string name;
  Script script;
  std::vector<Mode> modes;
  std::string error;  // all of standard error
  Ending ending;
  // Standard output spelled out byte by byte instead of derived from the script.
  std::optional<std::string> literal_output;
};

// An answer line typed at the first question, and what the dialog does with it.
struct AnswerCase {
  std::string name;
  Read answer;
  char outcome;  // 'd': asks for dollars, 'e': asks for euros, other: refused
};

// An amount typed in dollars and the result line.
struct AmountCase {
  std::string name;
  Read amount;
  std::string_view result;
};

// A line typed at a prompt that ends the program with a report.
struct ErrorCase {
  std::string name;
  Read line;
  std::string_view number;
  std::string_view message;
};

const std::string LITERAL_HUNDRED_DOLLARS_SESSION =
    "*   * *   * ****     *   * *****   ***\r\n"
    "*   * *   * *   *    *   *     *  *   *\r\n"
    "*   * *   * *   *    *   *    *   *   *\r\n"
    "***** *   * ****     *****   *     ****\r\n"
    "*   * *   * *            *   *        *\r\n"
    "*   * *   * *            *   *        *\r\n"
    "*   *  ***  *            *   *     ***   Quorvandelith\r\n"
    "\r\n"
    "Choose the currency that you want to convert from?\r\n"
    "If you want to convert dollar to euro, enter d\r\n"
    "If you want to convert euro to dollar, enter e\r\n"
    "\r\n"
    "Please enter the dollars:\r\n"
    "     100.000000 dollar is       80.700000 euro\r\n"
    "\r\n"
    "Choose the currency that you want to convert from?\r\n"
    "If you want to convert dollar to euro, enter d\r\n"
    "If you want to convert euro to dollar, enter e\r\n"
    "\r\n"
    "Invalid input\r\n"
    "Stop - Program terminated.\r\n"
    "\r\n";

const std::string LITERAL_OPENING =
    "*   * *   * ****     *   * *****   ***\r\n"
    "*   * *   * *   *    *   *     *  *   *\r\n"
    "*   * *   * *   *    *   *    *   *   *\r\n"
    "***** *   * ****     *****   *     ****\r\n"
    "*   * *   * *            *   *        *\r\n"
    "*   * *   * *            *   *        *\r\n"
    "*   *  ***  *            *   *     ***   Quorvandelith\r\n"
    "\r\n"
    "Choose the currency that you want to convert from?\r\n"
    "If you want to convert dollar to euro, enter d\r\n"
    "If you want to convert euro to dollar, enter e";

void add_literal_cases(std::vector<Case>& cases) {
  const Script hundred_dollars =
      opening().answer(typed("d")).dollars(typed("100"), HUNDRED_DOLLARS).then_stop();
  cases.push_back({"HundredDollarsGive80Point7EurosWithOneEmptyLineAfterEachExchange",
                   hundred_dollars, EVERY_CAPTURE, "", exits(0), LITERAL_HUNDRED_DOLLARS_SESSION});
  // Redirected: the exit ends the open hint line. Terminal: the answer statement ended it
  // before reading, and the exit ends the line on which nothing was typed.
  cases.push_back({"LiteralEndOfInputAtFirstAnswerRedirected",
                   opening().read(end_of_input()),
                   {FILE_IN, PIPE_IN, FILE_TO_FILE},
                   END_OF_FILE_REPORT,
                   exits(1),
                   LITERAL_OPENING + "\r\n"});
  cases.push_back({"LiteralEndOfInputAtFirstAnswerOnTerminal", opening().read(end_of_input()),
                   TERMINAL_ONLY, END_OF_FILE_REPORT, exits(1), LITERAL_OPENING + "\r\n\r\n"});
}

void add_dialog_cases(std::vector<Case>& cases) {
  cases.push_back({"BannerAndPromptsThenInvalidAnswerStopsWithStatusZero",
                   opening().answer(typed("x")).refuse(), EVERY_CAPTURE, "", exits(0)});
  cases.push_back({"HundredEurosGive123Point9Dollars",
                   opening().answer(typed("e")).euros(typed("100"), HUNDRED_EUROS).then_stop(),
                   EVERY_CAPTURE, "", exits(0)});
  cases.push_back({"OneDollarGivesEurosInExponentForm",
                   opening().answer(typed("d")).dollars(typed("1"), ONE_DOLLAR).then_stop(),
                   STANDARD, "", exits(0)});
  cases.push_back(
      {"ThousandDollarsGive807Euros",
       opening().answer(typed("d")).dollars(typed("1000"), THOUSAND_DOLLARS).then_stop(), STANDARD,
       "", exits(0)});
  cases.push_back(
      {"TwelveAndAHalfEurosGive15Point4875Dollars",
       opening().answer(typed("e")).euros(typed("12.5"), TWELVE_AND_A_HALF_EUROS).then_stop(),
       STANDARD, "", exits(0)});
  cases.push_back({"ZeroPrintsInExponentFormInBothDirections",
                   opening()
                       .answer(typed("d"))
                       .dollars(typed("0"), ZERO_DOLLARS)
                       .ask()
                       .answer(typed("e"))
                       .euros(typed("0"), ZERO_EUROS)
                       .then_stop(),
                   STANDARD, "", exits(0)});
  cases.push_back({"NegativeAmountsConvertWithTheirSign",
                   opening()
                       .answer(typed("d"))
                       .dollars(typed("-100"), MINUS_HUNDRED_DOLLARS)
                       .ask()
                       .answer(typed("e"))
                       .euros(typed("-2.5"), MINUS_TWO_AND_A_HALF_EUROS)
                       .then_stop(),
                   STANDARD, "", exits(0)});
  cases.push_back({"RepeatedStepsInBothDirectionsFromOneInput",
                   opening()
                       .answer(typed("d"))
                       .dollars(typed("100"), HUNDRED_DOLLARS)
                       .ask()
                       .answer(typed("e"))
                       .euros(typed("12.5"), TWELVE_AND_A_HALF_EUROS)
                       .ask()
                       .answer(typed("d"))
                       .dollars(typed("1000"), THOUSAND_DOLLARS)
                       .ask()
                       .answer(typed("e"))
                       .euros(typed("100"), HUNDRED_EUROS)
                       .then_stop(),
                   EVERY_CAPTURE, "", exits(0)});
  cases.push_back({"NullAnswerAndNullAmountReuseThePreviousOnes",
                   opening()
                       .answer(typed("d"))
                       .dollars(typed("100"), HUNDRED_DOLLARS)
                       .ask()
                       .answer(typed(","))
                       .dollars(typed(","), HUNDRED_DOLLARS)
                       .then_stop(),
                   STANDARD, "", exits(0)});
  cases.push_back({"NullAmountsConvertWhatTheOtherDirectionLeftBehind",
                   opening()
                       .answer(typed("e"))
                       .euros(typed("100"), HUNDRED_EUROS)
                       .ask()
                       .answer(typed("d"))
                       .dollars(typed(","), LEFTOVER_DOLLARS)
                       .ask()
                       .answer(typed("e"))
                       .euros(typed(","), LEFTOVER_EUROS)
                       .then_stop(),
                   STANDARD, "", exits(0)});
  cases.push_back({"FirstNullAmountConvertsZero",
                   opening().answer(typed("e")).euros(typed(","), ZERO_EUROS).then_stop(), STANDARD,
                   "", exits(0)});
  cases.push_back({"AnswerAndAmountOnOneLineDiscardsTheAmount",
                   opening().answer(typed("d 100")).dollars(typed("50"), FIFTY_DOLLARS).then_stop(),
                   STANDARD, "", exits(0)});
  cases.push_back({"LinesTypedAheadAreReadOneLinePerStatement",
                   opening()
                       .answer(typed("d"))
                       .dollars(typed("100").ahead(), HUNDRED_DOLLARS)
                       .ask()
                       .answer(typed("x").ahead())
                       .refuse(),
                   EVERY_TERMINAL_MODE, "", exits(0)});
  cases.push_back({"WholeSessionTypedAheadInOneBurst",
                   opening()
                       .answer(typed("e").ahead())
                       .euros(typed("100").ahead(), HUNDRED_EUROS)
                       .ask()
                       .answer(typed("d 5").ahead())
                       .dollars(typed("100").ahead(), HUNDRED_DOLLARS)
                       .ask()
                       .answer(typed("x").ahead())
                       .refuse(),
                   EVERY_TERMINAL_MODE, "", exits(0)});
  cases.push_back({"CtrlDAfterTextHandsTheTextOverAsALine",
                   opening()
                       .answer(keys("d" + std::string(CTRL_D)))
                       .dollars(keys("100" + std::string(CTRL_D)), HUNDRED_DOLLARS)
                       .ask()
                       .answer(keys("x" + std::string(CTRL_D)))
                       .refuse(),
                   TERMINAL_ONLY, "", exits(0)});
}

void add_answer_cases(std::vector<Case>& cases) {
  const std::vector<AnswerCase> answers = {
      {"WordDollarIsCutToD", typed("dollar"), 'd'},
      {"CommaEndsTheAnswer", typed("e,d"), 'e'},
      {"TwoLettersGiveTheFirst", typed("ed"), 'e'},
      {"BlanksAroundTheLetterAreSkipped", typed("   e   "), 'e'},
      {"TabBeforeTheLetterIsSkipped", typed("\td"), 'd'},
      {"ApostropheQuotedLetter", typed("'e'"), 'e'},
      {"QuotationMarkQuotedLetter", typed("\"e\""), 'e'},
      {"QuotedWordIsCut", typed("'dollar'"), 'd'},
      {"DoubledApostropheIsOneApostrophe", typed("'''e'"), '\''},
      {"ParenthesizedLetter", typed("(d)"), 'd'},
      {"UpperCaseDIsRefused", typed("D"), 'D'},
      {"UpperCaseEIsRefused", typed("E"), 'E'},
      {"RepeatCountBeforeTheLetter", typed("2*d"), 'd'},
      {"SlashAfterTheLetter", typed("e/"), 'e'},
      {"FirstNullAnswerByCommaIsRefused", typed(","), 0},
      {"FirstNullAnswerByEmptyQuotesIsRefused", typed("''"), 0},
      {"FirstNullAnswerBySlashIsRefused", typed("/"), 0},
      {"FirstNullAnswerByRepeatedNullsIsRefused", typed("2*"), 0},
      {"EmptyAndBlankLinesAreSkipped", typed("\n   \n\t\nd"), 'd'},
      {"QuotedAnswerContinuesOnTheNextLine", typed("'\nd'"), 'd'},
      {"ParenthesizedAnswerClosingOnTheNextLineDiscardsTheRestOfThatLine", typed("(d\n) 5"), 'd'},
      {"CtrlZFirstInALongerLineIsAnOrdinaryByte",
       stream_and_keys(std::string(CTRL_Z) + "xy\r\n",
                       std::string(CTRL_V) + std::string(CTRL_Z) + "xy" + std::string(ENTER)),
       CTRL_Z[0]},
      {"LongestTypedLineIsAccepted", typed(repeated("x", LONGEST_TYPED_LINE)), 'x'},
  };
  // Outside canonical mode too, and with the lines after it typed ahead.
  cases.push_back({"AnswerLongestTypedLineIsAcceptedOutsideCanonicalMode",
                   opening()
                       .answer(typed("d" + repeated(" ", LONGEST_TYPED_LINE - 1)))
                       .dollars(typed("100").ahead(), HUNDRED_DOLLARS)
                       .ask()
                       .answer(typed("x").ahead())
                       .refuse(),
                   EVERY_TERMINAL_MODE, "", exits(0)});
  for (const AnswerCase& answer : answers) {
    Script script = opening().answer(answer.answer);
    if (answer.outcome == 'd') {
      script.dollars(typed("100"), HUNDRED_DOLLARS).then_stop();
    } else if (answer.outcome == 'e') {
      script.euros(typed("100"), HUNDRED_EUROS).then_stop();
    } else {
      script.refuse();
    }
    cases.push_back({"Answer" + answer.name, script, STANDARD, "", exits(0)});
  }
}

void add_amount_cases(std::vector<Case>& cases) {
  const std::vector<AmountCase> amounts = {
      {"BlanksAroundAnExponentNumber", typed("   1.5e3   "), FIFTEEN_HUNDRED_DOLLARS},
      {"ExponentLetterD", typed("1.5D3"), FIFTEEN_HUNDRED_DOLLARS},
      {"SignedExponentWithoutLetter", typed("1.5+3"), FIFTEEN_HUNDRED_DOLLARS},
      {"CommaEndsTheAmount", typed("1,2"), ONE_DOLLAR},
      {"BlankEndsTheAmount", typed("1 2"), ONE_DOLLAR},
      {"SlashEndsTheAmount", typed("5/"), FIVE_DOLLARS},
      {"RepeatCountSuppliesTheAmount", typed("3*7"), SEVEN_DOLLARS},
      {"HexadecimalRepeatCount", typed("16#A*7"), SEVEN_DOLLARS},
      {"LeadingPoint", typed(".5"), HALF_A_DOLLAR},
      {"NullByCommaKeepsZero", typed(","), ZERO_DOLLARS},
      {"NullBeforeAValueKeepsZero", typed(",5"), ZERO_DOLLARS},
      {"SlashAloneKeepsZero", typed("/"), ZERO_DOLLARS},
      {"EmptyParenthesesKeepZero", typed("()"), ZERO_DOLLARS},
      {"RepeatedNullsKeepZeroAndLeaveTheNextLine", typed("2*"), ZERO_DOLLARS},
      {"ZeroDigitsWithHugeExponentAreZero", typed("0e5201"), ZERO_DOLLARS},
      {"NegativeZeroPrintsWithoutSign", typed("-0"), ZERO_DOLLARS},
      {"TooSmallForDoubleIsZero", typed("1e-400"), ZERO_DOLLARS},
      {"LargestSingle", typed("3.4028234e38"), LARGEST_DOLLARS},
      {"NegativeLargestSingle", typed("-3.4028234e38"), MINUS_LARGEST_DOLLARS},
      {"SmallestSubnormal", typed("1e-45"), SMALLEST_DOLLARS},
      {"RoundedTwiceThroughDouble", typed("16777217.000000001"), TWO_TO_THE_24_DOLLARS},
      {"ThreeE38DollarsDoNotOverflow", typed("3E38"), THREE_E38_DOLLARS},
      {"EmptyAndBlankLinesAreSkipped", typed("\n \t \n100"), HUNDRED_DOLLARS},
      {"LongestTypedLineIsAccepted", typed(left_padded("0", LONGEST_TYPED_LINE, "100")),
       HUNDRED_DOLLARS},
  };
  for (const AmountCase& amount : amounts) {
    cases.push_back({"Amount" + amount.name,
                     opening().answer(typed("d")).dollars(amount.amount, amount.result).then_stop(),
                     STANDARD, "", exits(0)});
  }
}

void add_report_cases(std::vector<Case>& cases) {
  // Typed at the dollar prompt. A value that its line end ends is converted after the line
  // was taken; one that a blank, comma, slash or asterisk ends fails before.
  const std::vector<ErrorCase> amount_errors = {
      {"RepeatCountAboveIntegerRange", typed("2147483648*5").unfinished(), "6100",
       INTEGER_OVERFLOW},
      {"RepeatCountWithAPoint", typed("1.5*5").unfinished(), "6101", INVALID_INTEGER},
      {"RepeatCountDigitBeyondItsRadix", typed("16#G*5").unfinished(), "6101", INVALID_INTEGER},
      {"ExponentBeyondDoubleRange", typed("1e400"), "6102", REAL_INDEFINITE},
      {"ExponentBeyondTheDecimalLimit", typed("1e5201"), "6102", REAL_INDEFINITE},
      {"OverflowBeforeTrailingGarbage", typed("1e9999x"), "6102", REAL_INDEFINITE},
      {"LettersAreNoNumber", typed("abc"), "6103", INVALID_REAL},
      {"LettersEndedByABlank", typed("abc def").unfinished(), "6103", INVALID_REAL},
      {"SecondPoint", typed("1.5.3"), "6103", INVALID_REAL},
      {"IncompleteExponent", typed("1e+"), "6103", INVALID_REAL},
      {"GarbageAfterTinyExponent", typed("1e-9999x"), "6103", INVALID_REAL},
      {"BeyondSingleRange", typed("1e39"), "6104", REAL_OVERFLOW},
      {"NegativeBeyondSingleRange", typed("-1e40"), "6104", REAL_OVERFLOW},
      {"NineDigitLargestSingleIsAboveTheBound", typed("3.40282347e38"), "6104", REAL_OVERFLOW},
      {"SecondRadixSign", typed("16#1#1*5").unfinished(), "6302", MULTIPLE_RADIX},
      {"RadixOne", typed("1#1*5").unfinished(), "6303", ILLEGAL_RADIX},
      {"RadixThirtySeven", typed("37#1*5").unfinished(), "6303", ILLEGAL_RADIX},
      {"EmptyRepeatCount", typed("*5").unfinished(), "6502", POSITIVE_REPEAT_EXPECTED},
      {"ZeroRepeatCount", typed("0*5").unfinished(), "6502", POSITIVE_REPEAT_EXPECTED},
      {"NegativeRepeatCount", typed("-2*5").unfinished(), "6502", POSITIVE_REPEAT_EXPECTED},
      {"WrappedHexadecimalRepeatCount", typed("16#FFFFFFFF*5").unfinished(), "6502",
       POSITIVE_REPEAT_EXPECTED},
      {"TwoRepeatCounts", typed("2*3*4").unfinished(), "6503", MULTIPLE_REPEAT},
      {"RepeatCountOfOneTwice", typed("1*2*5").unfinished(), "6503", MULTIPLE_REPEAT},
      {"QuotedAmount", typed("'12'").unfinished(), "6504", INVALID_NUMBER},
      {"ParenthesizedAmount", typed("(5)").unfinished(), "6504", INVALID_NUMBER},
  };
  for (const ErrorCase& error : amount_errors) {
    cases.push_back({"AmountReport" + std::string(error.number) + error.name,
                     opening().answer(typed("d")).record(DOLLAR_PROMPT).read(error.line), STANDARD,
                     test_support::read_report(error.number, error.message), exits(1)});
  }

  const std::vector<ErrorCase> answer_errors = {
      {"LetterAsRepeatCount", typed("d*").unfinished(), "6101", INVALID_INTEGER},
      {"AsteriskAlone", typed("*").unfinished(), "6502", POSITIVE_REPEAT_EXPECTED},
  };
  for (const ErrorCase& error : answer_errors) {
    cases.push_back({"AnswerReport" + std::string(error.number) + error.name,
                     opening().read(error.line), STANDARD,
                     test_support::read_report(error.number, error.message), exits(1)});
  }

  cases.push_back(
      {"LineOneCharacterTooLongOnTheTerminalOverflowsTheBuffer",
       opening().read(
           keys(repeated("x", LONGEST_TYPED_LINE + 1) + std::string(ENTER)).unfinished()),
       EVERY_TERMINAL_MODE, BUFFER_OVERFLOW_REPORT, exits(1)});
  cases.push_back(
      {"LongAmountLineOnTheTerminalOverflowsTheBuffer",
       opening()
           .answer(typed("d"))
           .record(DOLLAR_PROMPT)
           .read(keys(left_padded(" ", LONGEST_TYPED_LINE + 1, "100") + std::string(ENTER))
                     .unfinished()),
       TERMINAL_ONLY, BUFFER_OVERFLOW_REPORT, exits(1)});
}

void add_end_of_input_cases(std::vector<Case>& cases) {
  cases.push_back({"EndOfInputAtTheFirstAnswer",
                   opening().read(end_of_input()),
                   {FILE_IN, PIPE_IN, TERMINAL, FILE_TO_FILE, PIPE_TO_FILE, FILE_TO_TERMINAL,
                    NULL_TO_PIPE, NULL_TO_TERMINAL},
                   END_OF_FILE_REPORT,
                   exits(1)});
  cases.push_back({"EndOfInputAtTheAmount",
                   opening().answer(typed("d")).record(DOLLAR_PROMPT).read(end_of_input()),
                   EVERY_CAPTURE, END_OF_FILE_REPORT, exits(1)});
  cases.push_back(
      {"EndOfInputAtALaterAnswer",
       opening().answer(typed("e")).euros(typed("100"), HUNDRED_EUROS).ask().read(end_of_input()),
       STANDARD, END_OF_FILE_REPORT, exits(1)});
  cases.push_back({"CtrlZLineAtTheAnswerEndsTheInput", opening().read(ctrl_z_line("").unfinished()),
                   STANDARD, END_OF_FILE_REPORT, exits(1)});
  cases.push_back({"LineEndingInCtrlZEndsTheInput", opening().read(ctrl_z_line("ab").unfinished()),
                   STANDARD, END_OF_FILE_REPORT, exits(1)});
  // From a stream the answer line fills the first read exactly, so the Ctrl-Z line is a
  // read of its own.
  cases.push_back({"CtrlZLineAtTheAmountEndsTheInput",
                   opening()
                       .answer(stream_and_keys(
                           left_padded(" ", RECORD_CAPACITY - LINE_END.size(), "d") + "\r\n",
                           "d" + std::string(ENTER)))
                       .record(DOLLAR_PROMPT)
                       .read(ctrl_z_line("").unfinished()),
                   STANDARD, END_OF_FILE_REPORT, exits(1)});
  // One read takes both lines and ends with the Ctrl-Z line: the end of the input is met
  // before the answer on the first line is scanned.
  cases.push_back(
      {"CtrlZLineEndingTheFirstReadEndsTheInputAtOnce",
       opening().read(stream_bytes("d\r\n" + std::string(CTRL_Z) + "\r\n").unfinished()), STREAMS,
       END_OF_FILE_REPORT, exits(1)});
  cases.push_back({"CtrlCAtTheAnswerKillsWithoutReport",
                   opening().read(keys(std::string(CTRL_C)).unfinished()), TERMINAL_ONLY, "",
                   killed_by(SIGINT)});
  cases.push_back({"CtrlCAtTheAmountKillsWithoutReport",
                   opening()
                       .answer(typed("e"))
                       .record(EURO_PROMPT)
                       .read(keys(std::string(CTRL_C)).unfinished()),
                   TERMINAL_ONLY, "", killed_by(SIGINT)});
}

void add_overflow_cases(std::vector<Case>& cases) {
  cases.push_back({"LargestConvertibleEuroAmountGivesLargestSingle",
                   opening()
                       .answer(typed("e"))
                       .euros(typed("2.7464275E38"), LARGEST_CONVERTIBLE_EUROS)
                       .then_stop(),
                   STANDARD, "", exits(0)});
  const std::vector<std::pair<std::string, std::string>> overflowing = {
      {"NextSingleAfterTheLargestConvertible", "2.7464277E38"},
      {"ThreeE38", "3E38"},
      {"MinusThreeE38", "-3E38"},
      {"LargestSingle", "3.4028234e38"},
  };
  for (const auto& [name, amount] : overflowing) {
    cases.push_back({"EuroOverflow" + name + "ReportsMathErrorWithoutResultLine",
                     opening().answer(typed("e")).record(EURO_PROMPT).read(typed(amount)), STANDARD,
                     OVERFLOW_REPORT, exits(1)});
  }
  cases.push_back({"SmallestSubnormalEurosConvertWithoutReport",
                   opening().answer(typed("e")).euros(typed("1E-45"), SMALLEST_EUROS).then_stop(),
                   STANDARD, "", exits(0)});
}

void add_stream_cases(std::vector<Case>& cases) {
  cases.push_back({"CarriageReturnLineFeedLineEndsReadAlike",
                   opening()
                       .answer(stream_bytes("d\r\n"))
                       .dollars(stream_bytes("100\r\n"), HUNDRED_DOLLARS)
                       .ask()
                       .answer(stream_bytes("x\r\n"))
                       .refuse(),
                   STREAMS, "", exits(0)});
  cases.push_back({"LastLineWithoutLineEndIsALine",
                   opening()
                       .answer(stream_bytes("d\n"))
                       .dollars(stream_bytes("100\n"), HUNDRED_DOLLARS)
                       .ask()
                       .answer(stream_bytes("x"))
                       .refuse(),
                   STREAMS, "", exits(0)});
  cases.push_back({"EndOfInputAfterALastLineWithoutLineEnd",
                   opening()
                       .answer(stream_bytes("d\n"))
                       .dollars(stream_bytes("100"), HUNDRED_DOLLARS)
                       .ask()
                       .read(end_of_input()),
                   STREAMS_AND_PACKETS, END_OF_FILE_REPORT, exits(1)});
  // An amount line that goes beyond the first read: from a socket that delivers packets the
  // read takes the packet whole, and hands it over 132 bytes at a time.
  cases.push_back({"AmountLineBeyondTheFirstRead",
                   opening()
                       .answer(stream_bytes("d\n"))
                       .dollars(stream_bytes(left_padded(" ", RECORD_CAPACITY + 1, "100") + "\n"),
                                HUNDRED_DOLLARS)
                       .then_stop(),
                   STREAMS_AND_PACKETS, "", exits(0)});
  // A last line without its line end that fills the last read exactly: the end of the input
  // right after a full read ends it as its line end would.
  cases.push_back(
      {"LastLineWithoutLineEndFillingTheLastReadIsALine",
       opening()
           .answer(stream_bytes("d\n"))
           .dollars(stream_bytes(left_padded(" ", RECORD_CAPACITY - 2, "100")), HUNDRED_DOLLARS)
           .ask()
           .read(end_of_input()),
       {FILE_IN, PIPE_IN, FILE_TO_FILE},
       END_OF_FILE_REPORT,
       exits(1)});
  cases.push_back(
      {"LastLineWithoutLineEndFillingTwoReadsIsALine",
       opening()
           .answer(stream_bytes("d\n"))
           .dollars(stream_bytes(left_padded(" ", 2 * RECORD_CAPACITY - 2, "100")), HUNDRED_DOLLARS)
           .ask()
           .read(end_of_input()),
       {FILE_IN, PIPE_IN, FILE_TO_FILE},
       END_OF_FILE_REPORT,
       exits(1)});
  cases.push_back({"OnlyLineWithoutLineEndFillingTheOnlyReadIsALine",
                   opening().answer(stream_bytes(left_padded(" ", RECORD_CAPACITY, "x"))).refuse(),
                   STREAMS, "", exits(0)});
  cases.push_back(
      {"OnlyLineWithoutLineEndFillingTwoReadsIsALine",
       opening().answer(stream_bytes(left_padded(" ", 2 * RECORD_CAPACITY, "x"))).refuse(), STREAMS,
       "", exits(0)});
  // The answer line runs over the first two reads; the amount line starts in the second
  // read, and its value is cut by the end of that read: 12 ends it and .5 begins the third.
  const std::string answer_line = "e" + repeated(" ", RECORD_CAPACITY + RECORD_CAPACITY / 2) + "\n";
  const std::size_t two_reads = 2 * RECORD_CAPACITY;
  const std::string amount_line = left_padded(" ", two_reads - answer_line.size(), "12") + ".5\n";
  cases.push_back({"LinesLongerThanOneReadAreOneLine",
                   opening()
                       .answer(stream_bytes(answer_line))
                       .euros(stream_bytes(amount_line), TWELVE_AND_A_HALF_EUROS)
                       .then_stop(),
                   {FILE_IN, PIPE_IN, FILE_TO_FILE, DATAGRAM_IN, SEQUENCED_PACKET_IN},
                   "",
                   exits(0)});
  cases.push_back({"LongAnswerLineFromAStreamIsNoOverflow",
                   opening().answer(typed(repeated("x", 2 * RECORD_CAPACITY))).refuse(), STREAMS,
                   "", exits(0)});
  cases.push_back(
      {"LongestKeptValueConverts",
       opening()
           .answer(typed("d"))
           .dollars(typed(left_padded("0", VALUE_TEXT_CAPACITY, "100")), HUNDRED_DOLLARS)
           .then_stop(),
       STREAMS, "", exits(0)});
  cases.push_back({"ValueLongerThanTheValueTextIsInvalidReal",
                   opening()
                       .answer(typed("d"))
                       .record(DOLLAR_PROMPT)
                       .read(typed(repeated("0", VALUE_TEXT_CAPACITY + 1))),
                   STREAMS, test_support::read_report("6103", INVALID_REAL), exits(1)});
  cases.push_back({"RepeatCountLongerThanTheValueTextOverflows",
                   opening()
                       .answer(typed("d"))
                       .record(DOLLAR_PROMPT)
                       .read(typed(repeated("0", VALUE_TEXT_CAPACITY) + "1*5").unfinished()),
                   STREAMS, test_support::read_report("6100", INTEGER_OVERFLOW), exits(1)});
  cases.push_back({"LineOneCharacterBeyondTheTerminalLimitIsFineFromAStream",
                   opening().answer(typed(repeated("x", LONGEST_TYPED_LINE + 1))).refuse(), STREAMS,
                   "", exits(0)});
}

void add_fault_cases(std::vector<Case>& cases) {
  const Script hundred_dollars =
      opening().answer(typed("d")).dollars(typed("100"), HUNDRED_DOLLARS).then_stop();
  const Script ends_at_amount =
      opening().answer(typed("d")).record(DOLLAR_PROMPT).read(end_of_input());
  cases.push_back({"FullOutputDeviceReportsNoSpaceLeft",
                   hundred_dollars,
                   {FILE_TO_FULL, PIPE_TO_FULL, TERMINAL_TO_FULL},
                   NO_SPACE_REPORT,
                   exits(1)});
  cases.push_back({"ReadOnlyOutputReportsReadOnly",
                   hundred_dollars,
                   {FILE_TO_READ_ONLY, TERMINAL_TO_READ_ONLY},
                   READ_ONLY_REPORT,
                   exits(1)});
  cases.push_back({"ClosedOutputDialogGoesOnSilentlyToTheStop",
                   hundred_dollars,
                   {FILE_TO_CLOSED, PIPE_TO_CLOSED, TERMINAL_TO_CLOSED},
                   "",
                   exits(0)});
  cases.push_back({"ClosedOutputEndOfInputStillReports",
                   ends_at_amount,
                   {FILE_TO_CLOSED, PIPE_TO_CLOSED, TERMINAL_TO_CLOSED},
                   END_OF_FILE_REPORT,
                   exits(1)});
  cases.push_back({"WidowedOutputPipeDialogGoesOnToTheStop",
                   hundred_dollars,
                   {FILE_TO_WIDOWED, PIPE_TO_WIDOWED, TERMINAL_TO_WIDOWED},
                   "",
                   exits(0)});
  cases.push_back({"WidowedOutputPipeEndOfInputStillReports",
                   ends_at_amount,
                   {FILE_TO_WIDOWED, PIPE_TO_WIDOWED, TERMINAL_TO_WIDOWED},
                   END_OF_FILE_REPORT,
                   exits(1)});
  cases.push_back({"ClosedInputReportsNotOpenForReading",
                   opening().read(Read{}.unfinished()),
                   {CLOSED_TO_PIPE, CLOSED_TO_TERMINAL},
                   NOT_OPEN_REPORT,
                   exits(1)});
  cases.push_back({"DirectoryInputReportsNotOpenForReading",
                   opening().read(Read{}.unfinished()),
                   {DIRECTORY_TO_PIPE, DIRECTORY_TO_TERMINAL},
                   NOT_OPEN_REPORT,
                   exits(1)});
}

const std::vector<Case>& all_cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> built;
    add_literal_cases(built);
    add_dialog_cases(built);
    add_answer_cases(built);
    add_amount_cases(built);
    add_report_cases(built);
    add_end_of_input_cases(built);
    add_overflow_cases(built);
    add_stream_cases(built);
    add_fault_cases(built);
    return built;
  }();
  return cases;
}

struct Run {
  const Case* session;
  Mode mode;
};

std::vector<Run> all_runs() {
  std::vector<Run> runs;
  for (const Case& session : all_cases()) {
    for (const Mode& mode : session.modes) {
      runs.push_back(Run{&session, mode});
    }
  }
  return runs;
}

// Shown by GoogleTest when a run fails.
void PrintTo(const Run& run, std::ostream* out) {
  *out << run.session->name << " with " << run.mode.name;
}

std::string run_name(const ::testing::TestParamInfo<Run>& info) {
  return info.param.session->name + "_" + std::string(info.param.mode.name);
}

// Fails with the offset of the first difference and both byte strings escaped.
void expect_bytes(std::string_view what, const std::string& actual, const std::string& expected) {
  if (actual == expected) {
    return;
  }
  std::size_t offset = 0;
  while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) {
    ++offset;
  }
  ADD_FAILURE() << what << " differs from byte " << offset << " on\n"
                << "  actual   (" << actual.size() << " bytes): \"" << test_support::escaped(actual)
                << "\"\n"
                << "  expected (" << expected.size() << " bytes): \""
                << test_support::escaped(expected) << "\"\n"
                << "  actual   from there: \"" << test_support::escaped(actual.substr(offset))
                << "\"\n"
                << "  expected from there: \"" << test_support::escaped(expected.substr(offset))
                << "\"";
}

class DollarEuroSession : public ::testing::TestWithParam<Run> {};

TEST_P(DollarEuroSession, WritesExactlyTheDialogBytesAndEndsAsExpected) {
  const Case& session = *GetParam().session;
  const Mode& mode = GetParam().mode;
  const bool shared = is_character_device(mode.input) && is_character_device(mode.output);
  const bool exits_normally = session.ending.signal_number == 0;

  e2e::SessionSetup setup;
  setup.program = DOLLAR_EURO_PROGRAM;
  setup.input = mode.input;
  setup.output = mode.output;
  if (mode.input != InputKind::TERMINAL) {
    setup.input_bytes = stream_input(session.script);
  }
  if (mode.input == InputKind::TERMINAL) {
    setup.keys = typing(session.script, shared);
    setup.terminal_mode = mode.terminal_mode;
    if (mode.terminal_mode != test_support::TerminalMode::CANONICAL) {
      for (e2e::Keystrokes& batch : setup.keys) {
        std::replace(batch.bytes.begin(), batch.bytes.end(), ENTER[0], '\n');
      }
    }
  }

  const e2e::SessionResult result = e2e::run_session(setup);
  ASSERT_EQ(result.harness_error, "");
  EXPECT_FALSE(result.timed_out) << "the program did not end and was killed";
  if (e2e::captures_output(mode.output)) {
    const std::string expected =
        session.literal_output.value_or(expected_output(session.script, shared, exits_normally));
    expect_bytes("standard output", result.standard_output, expected);
  }
  expect_bytes("standard error", result.standard_error, session.error);
  if (session.ending.signal_number != 0) {
    EXPECT_TRUE(result.signaled) << "exited with status " << result.exit_status;
    EXPECT_EQ(result.signal_number, session.ending.signal_number);
  } else {
    EXPECT_TRUE(result.exited) << "killed by signal " << result.signal_number;
    EXPECT_EQ(result.exit_status, session.ending.exit_status);
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, DollarEuroSession, ::testing::ValuesIn(all_runs()), run_name);

}  // namespace
