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

// Discards the rest of the current record: on a terminal the rest of the line already read
// (or, when none was read, one whole line); on a file or pipe every byte up to and including
// the next line feed. The user's line end has then ended the console line.
void finish_record(Console& console);

}  // namespace listio
