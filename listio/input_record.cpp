#include "listio/input_record.h"

#include "listio/console.h"
#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/error_report.h"

namespace listio {

using runtime::ErrorCode;
using runtime::StatementKind;

// A terminal line and its CR LF fill at most this many bytes less than the buffer.
static constexpr int32_t END_MARK_DISTANCE = 3;

void read_record(Console& console) {
  UnitRecord& record = console.shared;
  const int32_t count =
      console.services.read(record.descriptor, record.buffer.data(), record.capacity);
  record.position = 0;
  if (count == platform::READ_FAILED || count < 0) {
    record.last = -1;
    runtime::raise_run_time_error(ErrorCode::FILE_NOT_OPEN, StatementKind::READ);
  }
  record.last = count - 1;
  if (count == 0) {
    record.end_of_file = true;
    runtime::raise_run_time_error(ErrorCode::END_OF_FILE, StatementKind::READ);
  }
  const uint8_t final_byte = record.buffer[static_cast<size_t>(count - 1)];
  if (count < record.capacity && final_byte != LINE_FEED) {
    // A last line without its line end, or a short read from a pipe, still ends its record.
    record.buffer[static_cast<size_t>(count)] = LINE_FEED;
    record.last = count;
  }
  if (console.input_is_character_device && count == record.capacity && final_byte != LINE_FEED) {
    runtime::raise_run_time_error(ErrorCode::TERMINAL_BUFFER_OVERFLOW, StatementKind::READ);
  }
  if (count >= END_MARK_DISTANCE &&
      record.buffer[static_cast<size_t>(count - END_MARK_DISTANCE)] == END_OF_INPUT_MARK) {
    record.end_of_file = true;
    runtime::raise_run_time_error(ErrorCode::END_OF_FILE, StatementKind::READ);
  }
}

void finish_record(Console& console) {
  UnitRecord& record = console.shared;
  if (console.input_is_character_device) {
    if (record.position == 0 && record.last < 0) {
      read_record(console);
    }
    record.position = 0;
    record.last = -1;
  } else {
    while (next_byte(console) != LINE_FEED) {
    }
  }
  record.pending_line_end = false;
}

}  // namespace listio
