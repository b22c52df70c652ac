#include "listio/input_record.h"

#include <cstring>

#include "listio/console.h"
#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/error_report.h"

namespace listio {

using runtime::ErrorCode;
using runtime::StatementKind;

// A terminal line and its CR LF fill at most this many bytes less than the buffer.
static constexpr int32_t END_MARK_DISTANCE = 3;

// True when the bytes a file or a pipe has handed over so far end inside a line: a pipe's short
// read, or a full read of either. Looked at before the next read, which may overwrite them.
static bool stream_line_unfinished(const Console& console) {
  const UnitRecord& record = console.shared;
  return !console.input_is_character_device && record.last >= 0 &&
         record.buffer[static_cast<size_t>(record.last)] != LINE_FEED;
}

// The end of a file's or a pipe's input inside a line ends that line as its line feed would
// (a file whose last line, without its line end, fills the last read exactly); the next read
// request then meets the end of the input.
static void end_unfinished_line(UnitRecord& record) {
  record.input_ended = true;
  record.buffer[0] = LINE_FEED;
  record.position = 0;
  record.last = 0;
}

// Raises the end of the input when the `count` bytes just read hold the end-of-input mark
// END_MARK_DISTANCE bytes from their end, before the line end.
static void raise_at_end_of_input_mark(UnitRecord& record, int32_t count) {
  if (count >= END_MARK_DISTANCE &&
      record.buffer[static_cast<size_t>(count - END_MARK_DISTANCE)] == END_OF_INPUT_MARK) {
    record.end_of_file = true;
    runtime::raise_run_time_error(ErrorCode::END_OF_FILE, StatementKind::READ);
  }
}

void read_record(Console& console) {
  UnitRecord& record = console.shared;
  if (record.input_ended) {
    record.position = 0;
    record.last = -1;
    record.end_of_file = true;
    runtime::raise_run_time_error(ErrorCode::END_OF_FILE, StatementKind::READ);
  }
  const bool line_unfinished = stream_line_unfinished(console);
  const int32_t count =
      console.services.read(record.descriptor, record.buffer.data(), record.capacity);
  record.position = 0;
  if (count == record.capacity && count > END_MARK_DISTANCE && !console.input_is_character_device) {
    // A full record of a file or a pipe, as every read in a long line gives: no end of the
    // input, no line end to add, and only the end-of-input mark to look for.
    record.last = count - 1;
    raise_at_end_of_input_mark(record, count);
    return;
  }
  if (count == platform::READ_FAILED || count < 0) {
    record.last = -1;
    runtime::raise_run_time_error(ErrorCode::FILE_NOT_OPEN, StatementKind::READ);
  }
  if (count == 0 && line_unfinished) {
    end_unfinished_line(record);
    return;
  }
  record.last = count - 1;
  if (count == 0) {
    record.end_of_file = true;
    runtime::raise_run_time_error(ErrorCode::END_OF_FILE, StatementKind::READ);
  }
  const uint8_t final_byte = record.buffer[static_cast<size_t>(count - 1)];
  if (count < record.capacity && final_byte != LINE_FEED && !console.input_is_pipe) {
    // A short read of a terminal or a file is the end of a typed line or of the file: a last
    // line without its line end still ends its record. From a pipe it is only what has
    // arrived so far, and the line goes on with the next read.
    record.buffer[static_cast<size_t>(count)] = LINE_FEED;
    record.last = count;
  }
  if (console.input_is_character_device && count == record.capacity && final_byte != LINE_FEED) {
    // The rest of the over-long line must not reach whoever reads the terminal next.
    console.services.discard_typed_line(record.descriptor);
    runtime::raise_run_time_error(ErrorCode::TERMINAL_BUFFER_OVERFLOW, StatementKind::READ);
  }
  raise_at_end_of_input_mark(record, count);
}

// Moves the position of the shared record past the next line feed: it is looked for in the
// bytes already read, and in each record read after them until one holds it.
static void skip_past_line_feed(Console& console) {
  UnitRecord& record = console.shared;
  for (;;) {
    if (record.position > record.last) {
      read_record(console);
    }
    const uint8_t* from = record.buffer.data() + record.position;
    const auto* feed = static_cast<const uint8_t*>(
        std::memchr(from, LINE_FEED, static_cast<size_t>(record.last + 1 - record.position)));
    if (feed != nullptr) {
      record.position += static_cast<int32_t>(feed - from) + 1;
      return;
    }
    record.position = record.last + 1;
  }
}

void detail::finish_record_out_of_line(Console& console) {
  UnitRecord& record = console.shared;
  if (console.input_is_character_device) {
    if (record.position == 0 && record.last < 0) {
      read_record(console);
    }
    record.position = 0;
    record.last = -1;
  } else {
    skip_past_line_feed(console);
  }
  record.pending_line_end = false;
}

}  // namespace listio
