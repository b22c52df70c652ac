// The dialog as the program runs it, on standard input from the fuzz input: the banner, then
// conversion steps through the record layer, the value scanner, the real conversion and the
// writer, on the console that init_io_library starts around the fake console of the unit
// tests, which catches the reports and the process end.
//
// The first byte of the fuzz input chooses the setting, the rest is standard input:
//   bits 0-1  standard input: terminal, pipe, file, file whose read at the end fails
//   bit  2    standard output is a terminal (with a terminal input: one shared record)
//   bits 3-4  not used
//   bits 5-7  the most bytes one pipe read hands over
//
// Checked on every run: the run ends the process; a report on standard error is exactly one
// READ report of the message table with status 1 (or, after an overflowing product, the
// overflow report the trap prints), followed on standard output by at most the CR LF of the
// exit-time close; status 0 comes only with the dialog's stop message at the end of standard
// output; no read happens after a report or after the end of the input; every read fills the
// input record's buffer; the amounts are finite after every step; every step consumes input.
// AddressSanitizer sees the console and the dialog as heap objects of their own size, and,
// with a separate output record, the bytes of the input buffer that no read delivered.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dialog/dialog.h"
#include "fuzz/fuzz_check.h"
#include "listio/console.h"
#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/error_report.h"
#include "runtime/message_table.h"
#include "runtime/termination.h"
#include "tests/support/escaped.h"
#include "tests/support/fake_console.h"
#include "tests/support/report_text.h"

namespace {

using fuzz::check;
using platform::DeviceKind;

// How standard input reaches the program.
enum class InputKind {
  TERMINAL,      // one typed line per read, presented ending in CR LF
  PIPE,          // reads of at most a chosen chunk size
  FILE,          // full reads; 0 at the end
  FAILING_FILE,  // full reads; the read at the end fails instead of giving 0
};

constexpr uint8_t INPUT_KIND_MASK = 0x03;
constexpr uint8_t OUTPUT_TERMINAL_BIT = 0x04;
constexpr int32_t CHUNK_SHIFT = 5;
// Pipe read sizes: a full record, and short reads that split lines and values.
constexpr std::array<int32_t, 8> PIPE_CHUNK_LIMITS = {
    listio::RECORD_CAPACITY, 1, 2, 3, 5, 16, 64, listio::RECORD_CAPACITY - 1};

constexpr std::array<InputKind, 4> INPUT_KINDS = {InputKind::TERMINAL, InputKind::PIPE,
                                                  InputKind::FILE, InputKind::FAILING_FILE};

// Every step performs at least one input statement, every statement consumes at least one byte
// that a read handed out, and the reads hand out at most the input, two more bytes per typed
// line and one stored line feed per read. Past this many steps per input byte a step has
// consumed nothing.
constexpr size_t STEPS_PER_INPUT_BYTE = 4;
constexpr size_t EXTRA_STEPS = 8;

constexpr std::string_view STOP_TEXT = "Stop - Program terminated.\r\n";
constexpr std::string_view LINE_END = "\r\n";
constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';

// The trap's report of an overflowing product: traps are not enabled in the fuzzer, so its
// check of the product stands in for the trap and prints the same report.
constexpr int32_t OVERFLOW_REPORT_NUMBER = 6104;
constexpr std::string_view OVERFLOW_MESSAGE = "floating-point error: overflow";

bool product_overflowed = false;

void check_product(float product) {
  if (std::isinf(product)) {
    product_overflowed = true;
    runtime::report_run_time_error(OVERFLOW_REPORT_NUMBER, OVERFLOW_MESSAGE,
                                   runtime::StatementKind::MATH);
  }
}

// Scripts the reads of standard input as a device of `kind` hands `input` over.
void script_input(test_support::FakeConsole& console, std::string_view input, InputKind kind,
                  int32_t chunk_limit) {
  switch (kind) {
    case InputKind::TERMINAL:
      // One typed line per read: Enter is presented as CR LF, a CR typed right before it is
      // dropped. A last line without Enter (end of input typed after text) comes as it is.
      while (!input.empty()) {
        const size_t feed = input.find(LINE_FEED);
        if (feed == std::string_view::npos) {
          console.script_read(std::string(input));
          break;
        }
        std::string_view line = input.substr(0, feed);
        if (!line.empty() && line.back() == CARRIAGE_RETURN) {
          line.remove_suffix(1);
        }
        console.script_read(std::string(line) + std::string(LINE_END));
        input.remove_prefix(feed + 1);
      }
      return;
    case InputKind::PIPE:
      while (!input.empty()) {
        const size_t piece = std::min(input.size(), static_cast<size_t>(chunk_limit));
        console.script_read(std::string(input.substr(0, piece)));
        input.remove_prefix(piece);
      }
      return;
    case InputKind::FILE:
    case InputKind::FAILING_FILE:
      if (!input.empty()) {
        console.script_read(std::string(input));
      }
      if (kind == InputKind::FAILING_FILE) {
        console.script_read_failure();
      }
      return;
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

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void check_ending(const test_support::FakeConsole& console, int32_t status, InputKind kind) {
  const std::string report = console.output(platform::STANDARD_ERROR);
  if (status == 0) {
    check(report.empty(), "a report with exit status 0");
    // The exit-time close ends a line still pending at the stop after the stop message.
    const std::string output = console.output(platform::STANDARD_OUTPUT);
    const std::string stop(STOP_TEXT);
    check(ends_with(output, stop) || ends_with(output, stop + std::string(LINE_END)),
          "exit status 0 without the stop message at the end of standard output");
    return;
  }
  check(status == 1, "an exit status other than 0 and 1");
  bool known = product_overflowed && report == test_support::math_report("6104", "overflow");
  for (const runtime::MessageRow& row : runtime::MESSAGE_TABLE) {
    if (report == test_support::read_report(std::to_string(runtime::ERROR_NUMBER_BASE + row.offset),
                                            row.text)) {
      check(!product_overflowed, "a READ report after an overflowing product");
      check(report_may_occur(row.code, kind), "a report that cannot occur in this setting");
      known = true;
    }
  }
  check(known, "standard error is not exactly one READ report of the message table");
  const std::string& after = console.output_after_report();
  check(after.empty() || after == LINE_END, "standard output after the report is not one CR LF");
}

bool is_finite(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr uint32_t FLOAT_EXPONENT_MASK = 0x7F800000u;
  return (bits & FLOAT_EXPONENT_MASK) != FLOAT_EXPONENT_MASK;
}

// With FUZZ_TRACE set in the environment every run prints what reached the console, for
// reading a reproducer.
void trace(const test_support::FakeConsole& console, int32_t status) {
  static const bool enabled = std::getenv("FUZZ_TRACE") != nullptr;
  if (enabled) {
    std::fprintf(stderr, "status %d\nstdout: %s\nstderr: %s\n", status,
                 test_support::escaped(console.output(platform::STANDARD_OUTPUT)).c_str(),
                 test_support::escaped(console.output(platform::STANDARD_ERROR)).c_str());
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
  const int32_t chunk_limit = PIPE_CHUNK_LIMITS[setting >> CHUNK_SHIFT];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  test_support::FakeConsole console;
  console.on_misuse(fuzz::fail);
  console.set_kind(platform::STANDARD_INPUT, kind == InputKind::TERMINAL ? DeviceKind::CHARACTER
                                             : kind == InputKind::PIPE   ? DeviceKind::PIPE
                                                                         : DeviceKind::DISK);
  console.set_kind(platform::STANDARD_OUTPUT,
                   output_is_terminal ? DeviceKind::CHARACTER : DeviceKind::PIPE);
  console.set_kind(platform::STANDARD_ERROR, DeviceKind::PIPE);
  script_input(console, input, kind, chunk_limit);
  product_overflowed = false;

  const std::unique_ptr<listio::Console> units = listio::init_io_library(console);
  // With a separate output record nothing but reads fills the input buffer.
  console.expect_reads_into(units->shared.buffer.data(), listio::RECORD_CAPACITY,
                            units->separate_output);
  auto dialog = std::make_unique<dialog::Dialog>(*units, check_product);
  const size_t limit = STEPS_PER_INPUT_BYTE * input.size() + EXTRA_STEPS;
  try {
    dialog->write_banner();
    for (size_t step = 0; step < limit; ++step) {
      dialog->convert_once();
      check(is_finite(dialog->dollar_amount()) && is_finite(dialog->euro_amount()),
            "an amount is not finite after a step");
    }
    fuzz::fail("the steps went on without consuming input");
  } catch (const test_support::ProcessExit& exit) {
    trace(console, exit.status);
    check_ending(console, exit.status, kind);
  }
  // The next run makes the console anew: the buffer must be open again, and no exit handler
  // of this run may be left.
  console.unpoison_buffer();
  runtime::start_run_time(platform::system_services());
  return 0;
}
