#include "listio/reader.h"

#include <string_view>

#include "listio/input_record.h"
#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/console_write.h"

namespace listio {

static constexpr std::string_view LINE_END = "\r\n";

// Input comes from standard input: the shared record comes back to it from output statements,
// unless output has a record of its own. An output line still open on the shared record is
// ended before the user types, so that the typed line stands below the prompt; the output left
// in the buffer is not input. Inline, with the line end out of line: it is done by every
// statement.
[[gnu::always_inline]] inline void ListDirectedReader::start() {
  started_ = true;
  UnitRecord& record = console_.shared;
  record.descriptor = platform::STANDARD_INPUT;
  if (record.pending_line_end) {
    end_output_line();
  }
  scanner_.reset();
}

void ListDirectedReader::end_output_line() {
  runtime::console_write(console_.services, platform::STANDARD_OUTPUT, LINE_END);
  console_.shared.last = -1;
}

// Inline, so that each of read_text and read_real assigns with its own kind of item.
[[gnu::always_inline]] inline void ListDirectedReader::transfer(InputItem item) {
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

void ListDirectedReader::finish_statement_record() {
  if (!started_) {
    start();
  }
  finish_record(console_);
}

}  // namespace listio
