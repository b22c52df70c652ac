// Standard input as the dialog reads it: answer statements (a text item of one byte) and amount
// statements (a single-precision item), each after a prompt line, through the record layer, the
// value scanner and the real conversion, with reports and the process end caught by a fake
// console.
//
// The first byte of the fuzz input chooses the setting, the rest is standard input:
//   bits 0-1  standard input: terminal, pipe, file, file whose read at the end fails
//   bit  2    standard output is a terminal (with a terminal input: one shared record)
//   bits 3-4  statements: as the dialog performs them, answers and amounts alternating,
//             amounts only, answers only
//   bits 5-7  the most bytes one pipe read hands over
//
// Checked on every run: the run ends the process; a report on standard error is exactly one
// READ report of the message table with status 1, followed on standard output by at most the
// CR LF of the exit-time close; status 0 comes only from the dialog's stop; no read happens
// after a report or after the end of the input, and none delivers a byte beyond the input;
// every read fills the input record's buffer; an assigned amount is finite; every statement
// consumes input. AddressSanitizer sees the reader and writer as heap objects of their own
// size, and, with a separate output record, the bytes of the input buffer that no read
// delivered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_console.h"
#include "listio/reader.h"
#include "listio/unit_record.h"
#include "listio/writer.h"
#include "platform/platform_services.h"
#include "runtime/message_table.h"
#include "runtime/termination.h"

namespace {

using fuzz::check;
using fuzz::InputKind;

constexpr uint8_t INPUT_KIND_MASK = 0x03;
constexpr uint8_t OUTPUT_TERMINAL_BIT = 0x04;
constexpr int32_t SEQUENCE_SHIFT = 3;
constexpr uint8_t SEQUENCE_MASK = 0x03;
constexpr int32_t CHUNK_SHIFT = 5;
// Pipe read sizes: a full record, and short reads that split lines and values.
constexpr std::array<int32_t, 8> PIPE_CHUNK_LIMITS = {
    listio::RECORD_CAPACITY, 1, 2, 3, 5, 16, 64, listio::RECORD_CAPACITY - 1};

enum class Sequence { DIALOG, ALTERNATING, AMOUNTS, ANSWERS };

constexpr std::array<InputKind, 4> INPUT_KINDS = {InputKind::TERMINAL, InputKind::PIPE,
                                                  InputKind::FILE, InputKind::FAILING_FILE};
constexpr std::array<Sequence, 4> SEQUENCES = {Sequence::DIALOG, Sequence::ALTERNATING,
                                               Sequence::AMOUNTS, Sequence::ANSWERS};

// Every statement consumes at least one byte that a read handed out, and the reads hand out at
// most the input, two more bytes per typed line and one stored line feed per read. Past this
// many statements per input byte a statement has consumed nothing.
constexpr size_t STATEMENTS_PER_INPUT_BYTE = 4;
constexpr size_t EXTRA_STATEMENTS = 8;

constexpr std::string_view QUESTION = "Choose the currency that you want to convert from?";
constexpr std::string_view AMOUNT_PROMPT = "Please enter the dollars:";
constexpr std::string_view REFUSAL = "Invalid input";
constexpr std::string_view AMOUNT_IS = " dollar is ";
constexpr std::string_view STOP_TEXT = "Stop - Program terminated.\r\n";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view REPORT_HEAD = "\r\nrun-time error F";
constexpr std::string_view READ_UNIT_PART = ": READ(CON)\r\n- ";

constexpr uint32_t FLOAT_EXPONENT_MASK = 0x7F800000u;
constexpr unsigned char DELETE = 0x7F;
constexpr size_t HEX_ESCAPE_SIZE = 8;

struct Statements {
  listio::ListDirectedReader& reader;
  listio::ListDirectedWriter& writer;
  char choice = '\0';
  float amount = 0.0f;

  void write_line(std::string_view text) {
    writer.begin_write();
    writer.write_text(text.data(), static_cast<int32_t>(text.size()));
    writer.end_write();
  }

  void write_empty_line() {
    writer.begin_write();
    writer.end_write();
  }

  void answer() {
    write_line(QUESTION);
    reader.begin_read();
    reader.read_text(&choice, 1);
    reader.end_read();
    write_empty_line();
  }

  void read_amount() {
    write_line(AMOUNT_PROMPT);
    reader.begin_read();
    reader.read_real(&amount);
    reader.end_read();
    uint32_t bits = 0;
    std::memcpy(&bits, &amount, sizeof bits);
    check((bits & FLOAT_EXPONENT_MASK) != FLOAT_EXPONENT_MASK, "an amount is not finite");
    writer.begin_write();
    writer.write_real(amount);
    writer.write_text(AMOUNT_IS.data(), static_cast<int32_t>(AMOUNT_IS.size()));
    writer.write_real(amount);
    writer.end_write();
    write_empty_line();
  }
};

// Performs statements until the process ends; returns only when the limit is reached.
void perform(Statements& statements, Sequence sequence, size_t limit) {
  bool amount_next = sequence == Sequence::AMOUNTS;
  for (size_t performed = 0; performed < limit; ++performed) {
    if (amount_next) {
      statements.read_amount();
    } else {
      statements.answer();
    }
    switch (sequence) {
      case Sequence::DIALOG:
        if (amount_next) {
          amount_next = false;
        } else if (statements.choice == 'd' || statements.choice == 'e') {
          amount_next = true;
        } else {
          statements.write_line(REFUSAL);
          runtime::stop_program(0, nullptr);
        }
        break;
      case Sequence::ALTERNATING:
        amount_next = !amount_next;
        break;
      case Sequence::AMOUNTS:
      case Sequence::ANSWERS:
        break;
    }
  }
}

bool report_may_occur(runtime::ErrorCode code, InputKind kind) {
  using runtime::ErrorCode;
  switch (code) {
    case ErrorCode::INTEGER_OVERFLOW:
    case ErrorCode::INVALID_INTEGER:
    case ErrorCode::REAL_INDEFINITE:
    case ErrorCode::INVALID_REAL:
    case ErrorCode::REAL_MATH_OVERFLOW:
    case ErrorCode::MULTIPLE_RADIX_SPECIFIERS:
    case ErrorCode::ILLEGAL_RADIX_SPECIFIER:
    case ErrorCode::END_OF_FILE:
    case ErrorCode::POSITIVE_INTEGER_EXPECTED:
    case ErrorCode::MULTIPLE_REPEAT_FIELD:
    case ErrorCode::INVALID_NUMBER:
      return true;
    case ErrorCode::TERMINAL_BUFFER_OVERFLOW:
      return kind == InputKind::TERMINAL;
    case ErrorCode::FILE_NOT_OPEN:
      return kind == InputKind::FAILING_FILE;
    default:
      return false;  // write errors and exhausted memory: the fake never fails there
  }
}

// The report text of `row` for a READ statement on the console.
std::string read_report(const runtime::MessageRow& row) {
  std::string text(REPORT_HEAD);
  text += std::to_string(runtime::ERROR_NUMBER_BASE + row.offset);
  text += READ_UNIT_PART;
  text += row.text;
  text += LINE_END;
  return text;
}

void check_ending(const fuzz::FuzzConsole& console, int32_t status, Sequence sequence) {
  const std::string report = console.output(platform::STANDARD_ERROR);
  if (status == 0) {
    check(report.empty(), "a report with exit status 0");
    check(sequence == Sequence::DIALOG, "exit status 0 without the dialog's stop");
    // The exit-time close ends a line still pending at the stop after the stop message.
    const std::string output = console.output(platform::STANDARD_OUTPUT);
    const auto ends_with = [&output](const std::string& tail) {
      return output.size() >= tail.size() &&
             output.compare(output.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::string stop(STOP_TEXT);
    check(ends_with(stop) || ends_with(stop + std::string(LINE_END)),
          "exit status 0 without the stop message at the end of standard output");
    return;
  }
  check(status == 1, "an exit status other than 0 and 1");
  bool known = false;
  for (const runtime::MessageRow& row : runtime::MESSAGE_TABLE) {
    if (report == read_report(row)) {
      check(report_may_occur(row.code, console.input_kind()),
            "a report that cannot occur in this setting");
      known = true;
    }
  }
  check(known, "standard error is not exactly one READ report of the message table");
  const std::string& after = console.output_after_report();
  check(after.empty() || after == LINE_END, "standard output after the report is not one CR LF");
}

// Bytes with CR, LF and other control bytes escaped.
std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (code < ' ' || code >= DELETE) {
      std::array<char, HEX_ESCAPE_SIZE> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02X", code);
      text += hex.data();
    } else {
      text += byte;
    }
  }
  return text;
}

// With FUZZ_TRACE set in the environment every run prints what reached the console, for
// reading a reproducer.
void trace(const fuzz::FuzzConsole& console, int32_t status) {
  static const bool enabled = std::getenv("FUZZ_TRACE") != nullptr;
  if (enabled) {
    std::fprintf(stderr, "status %d\nstdout: %s\nstderr: %s\n", status,
                 escaped(console.output(platform::STANDARD_OUTPUT)).c_str(),
                 escaped(console.output(platform::STANDARD_ERROR)).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const uint8_t setting = data[0];
  const InputKind kind = INPUT_KINDS[setting & INPUT_KIND_MASK];
  const bool output_is_terminal = (setting & OUTPUT_TERMINAL_BIT) != 0;
  const Sequence sequence = SEQUENCES[(setting >> SEQUENCE_SHIFT) & SEQUENCE_MASK];
  const int32_t chunk_limit = PIPE_CHUNK_LIMITS[setting >> CHUNK_SHIFT];
  const uint8_t* input = data + 1;
  const size_t input_size = size - 1;

  fuzz::FuzzConsole console(input, input_size, kind, chunk_limit, output_is_terminal);
  platform::install_services(console);
  listio::console_units = listio::make_console_units(kind == InputKind::TERMINAL,
                                                     output_is_terminal, kind == InputKind::PIPE);
  runtime::detail::reset_termination_state();
  runtime::register_exit_handler(runtime::close_units_at_exit);
  // With a separate output record nothing but reads fills the input buffer.
  console.expect_reads_into(listio::console_units.shared.buffer.data(), listio::RECORD_CAPACITY,
                            listio::console_units.separate_output);

  auto reader = std::make_unique<listio::ListDirectedReader>();
  auto writer = std::make_unique<listio::ListDirectedWriter>();
  Statements statements{*reader, *writer};
  const size_t limit = STATEMENTS_PER_INPUT_BYTE * input_size + EXTRA_STATEMENTS;
  try {
    perform(statements, sequence, limit);
    fuzz::fail("the statements went on without consuming input");
  } catch (const fuzz::ProcessExit& exit) {
    trace(console, exit.status);
    check_ending(console, exit.status, sequence);
  }
  // The next run makes the records anew: the buffer must be open again.
  console.unpoison_buffer();
  runtime::detail::reset_termination_state();
  platform::install_services(platform::system_services());
  return 0;
}
