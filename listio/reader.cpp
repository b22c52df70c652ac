#include "listio/reader.h"

#include <string_view>

#include "listio/input_record.h"
#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/console_write.h"

namespace listio {

static constexpr std::string_view LINE_END = "\r\n";

void ListDirectedReader::begin_read() {
  started_ = false;
}

void ListDirectedReader::read_text(char* text, int32_t length) {
  transfer(InputItem::text(text, length));
}

void ListDirectedReader::read_real(float* real) {
  transfer(InputItem::real(real));
}

void ListDirectedReader::end_read() {
  if (!started_) {
    start();
  }
  if (!scanner_.record_ended()) {
    finish_record(console_);
  }
  // Repeat copies still pending and the slash state are dropped by the start of the next
  // statement, which resets the scanner before anything uses it.
  started_ = false;
}

// Input comes from standard input: the shared record comes back to it from output statements,
// unless output has a record of its own. An output line still open on the shared record is
// ended before the user types, so that the typed line stands below the prompt; the output left
// in the buffer is not input.
void ListDirectedReader::start() {
  started_ = true;
  UnitRecord& record = console_.shared;
  record.descriptor = platform::STANDARD_INPUT;
  if (record.pending_line_end) {
    runtime::console_write(console_.services, platform::STANDARD_OUTPUT, LINE_END);
    record.last = -1;
  }
  scanner_.reset();
}

void ListDirectedReader::transfer(const InputItem& item) {
  if (!started_) {
    start();
  }
  if (!scanner_.list_ended()) {
    scanner_.scan_value(item);
  }
}

}  // namespace listio
