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
  scanner_.reset();
  started_ = false;
}

// Ends an output line still open on the shared record before the user types, so that the
// typed line stands below the prompt; the output left in the buffer is not input.
void ListDirectedReader::start() {
  started_ = true;
  UnitRecord& record = console_.shared;
  if (!console_.separate_output) {
    record.descriptor = platform::STANDARD_INPUT;
  }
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
