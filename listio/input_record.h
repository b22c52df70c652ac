#pragma once

#include <cstdint>

#include "listio/console.h"
#include "listio/unit_record.h"

// The record layer beneath input statements: standard input read into the shared record of the
// console, one read per typed line or per 132 bytes of a file or pipe. Every failure is raised
// for the READ statement under way.
namespace listio {

inline constexpr uint8_t LINE_FEED = '\n';
inline constexpr uint8_t CARRIAGE_RETURN = '\r';
// A line whose last character before its line end is this byte is the end of the input.
inline constexpr uint8_t END_OF_INPUT_MARK = 26;

// One read of standard input into the record buffer. Raises the end of the input (no bytes,
// or a Ctrl-Z three bytes from the end), a failed read, and a typed line too long for the
// buffer.
void read_record(Console& console);

// The next byte of the current record; reads a record first when none is left.
inline uint8_t next_byte(Console& console) {
  UnitRecord& record = console.shared;
  if (record.position > record.last) {
    read_record(console);
  }
  return record.buffer[static_cast<size_t>(record.position++)];
}

// Hands the byte last taken out again.
inline void unread_byte(Console& console) {
  --console.shared.position;
}

namespace detail {
// finish_record for every case but a file's or a pipe's line feed at the position.
void finish_record_out_of_line(Console& console);
}  // namespace detail

// finish_record of a file or a pipe whose record holds its line feed at index `line_feed`, at
// or after the position: takes the bytes up to and including it.
inline void finish_record_at(Console& console, int32_t line_feed) {
  console.shared.position = line_feed + 1;
  console.shared.pending_line_end = false;
}

// Discards the rest of the current record: on a terminal the rest of the line already read
// (or, when none was read, one whole line); on a file or pipe every byte up to and including
// the next line feed. The user's line end has then ended the console line.
inline void finish_record(Console& console) {
  const UnitRecord& record = console.shared;
  if (!console.input_is_character_device && record.position <= record.last &&
      record.buffer[static_cast<size_t>(record.position)] == LINE_FEED) {
    // The usual case, a value right before its line end, needs no search.
    finish_record_at(console, record.position);
    return;
  }
  detail::finish_record_out_of_line(console);
}

}  // namespace listio
