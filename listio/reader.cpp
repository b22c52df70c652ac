#include "listio/reader.h"

#include <cassert>
#include <string_view>

#include "listio/byte_class.h"
#include "listio/input_record.h"
#include "listio/real_convert.h"
#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/console_write.h"
#include "runtime/error_report.h"

namespace listio {

// Input comes from standard input: the shared record comes back to it from output statements,
// unless output has a record of its own. An output line still open on the shared record is
// ended before the user types, so that the typed line stands below the prompt; the output left
// in the buffer is not input.
void ListDirectedReader::start() {
  started_ = true;
  UnitRecord& record = console_.shared;
  record.descriptor = platform::STANDARD_INPUT;
  if (record.pending_line_end) {
    end_output_line();
  }
  scanner_.reset();
}

void ListDirectedReader::end_output_line() {
  runtime::console_write(console_.services, platform::STANDARD_OUTPUT, runtime::LINE_END);
  console_.shared.last = -1;
}

void ListDirectedReader::transfer(InputItem item) {
  if (!started_) {
    start();
  }
  if (!scanner_.list_ended()) {
    scanner_.scan_value(item);
  }
}

void ListDirectedReader::read_text(char* text, int32_t length) {
  transfer(InputItem::text(text, length));
}

void ListDirectedReader::read_real(float* real) {
  transfer(InputItem::real(real));
}

// The one-item statements take a value on a line of its own straight from the record, when the
// record read so far holds the value and its line feed on a file or a pipe; any other input
// goes to the statement item by item, with nothing consumed. A value that a read cut goes there
// too: it lies in two reads, and collecting it is the byte scan's work. The statement item
// by item does the same there: its start finds the record on standard input with no output line
// owed (on a file or a pipe the shared record is input's alone, output has a record of its own),
// the scanner's first pass takes the value, all ordinary bytes up to the line feed, finishes the
// record past the line feed and assigns the value, and end_read has nothing left to discard. The
// scanner's state is not kept: the next statement's start resets it.
static bool input_is_file_or_pipe(const Console& console) {
  assert(console.input_is_character_device || console.separate_output);
  assert(
      console.input_is_character_device ||
      (console.shared.descriptor == platform::STANDARD_INPUT && !console.shared.pending_line_end));
  return !console.input_is_character_device;
}

// A record used up is followed by the next, which the statement item by item would read first
// all the same.
static void read_record_if_used_up(Console& console) {
  const UnitRecord& record = console.shared;
  if (record.position > record.last) {
    read_record(console);
  }
}

void ListDirectedReader::read_text_statement(char* text, int32_t length) {
  if (!input_is_file_or_pipe(console_)) {
    read_text_by_items(text, length);
    return;
  }
  read_record_if_used_up(console_);
  UnitRecord& record = console_.shared;
  const int32_t position = record.position;
  if (position < record.last && record.buffer[static_cast<size_t>(position) + 1] == LINE_FEED &&
      is_ordinary(record.buffer[static_cast<size_t>(position)])) {
    // A one-byte value, cut or filled with blanks as the scanner assigns it.
    record.position = position + 2;
    if (length > 0) {
      text[0] = static_cast<char>(record.buffer[static_cast<size_t>(position)]);
      for (int32_t index = 1; index < length; ++index) {
        text[index] = static_cast<char>(BLANK);
      }
    }
    return;
  }
  read_text_by_items(text, length);
}

void ListDirectedReader::read_real_statement(float* real) {
  if (!input_is_file_or_pipe(console_)) {
    read_real_by_items(real);
    return;
  }
  read_record_if_used_up(console_);
  UnitRecord& record = console_.shared;
  const int32_t position = record.position;
  // A number is all ordinary bytes, and its conversion is the one the scanner's
  // assignment gives it, refusal included; the record is finished before that is raised.
  const uint8_t* const bytes = record.buffer.data();
  const RealConversion number =
      convert_terminated_real(bytes + position, bytes + record.last + 1, LINE_FEED);
  if (number.length == 0) {
    read_real_by_items(real);
    return;
  }
  record.position = position + number.length + 1;
  if (!number.ok) {
    runtime::raise_run_time_error(number.error, runtime::StatementKind::READ);
  }
  *real = number.value;
}

void ListDirectedReader::read_text_by_items(char* text, int32_t length) {
  begin_read();
  read_text(text, length);
  end_read();
}

void ListDirectedReader::read_real_by_items(float* real) {
  begin_read();
  read_real(real);
  end_read();
}

void ListDirectedReader::finish_statement_record() {
  if (!started_) {
    start();
  }
  finish_record(console_);
}

}  // namespace listio
