#pragma once

#include <cstdint>

#include "listio/console.h"
#include "listio/unit_record.h"

namespace listio {

// Characters an output record can hold after its carriage-control blank.
inline constexpr int32_t RECORD_ROOM = 79;

// One list-directed output statement on the default output unit: begin_write, any number of
// write_text and write_real, end_write. Each record goes to the console as it ends, after the
// CR LF the previous line still owes, both in one write.
class ListDirectedWriter {
 public:
  // Statements on the output record of `console`, which must outlive the writer.
  explicit ListDirectedWriter(Console& console)
      : services_(console.services), record_(console.output_record()) {}

  // Starts a statement on the console output record. Writes nothing.
  void begin_write();

  // Places a text unchanged: no blank of its own, no quotes. A negative length is an empty
  // text. A text longer than the room left continues on new records.
  void write_text(const char* text, int32_t length);

  // Places a value right-aligned in a field of 15 characters, 16 after another value. A value
  // that does not fit the room left moves whole to a new record.
  void write_real(float value);

  // Ends the statement: the last record is written, even when it is empty.
  void end_write();

 private:
  void start_record();
  void put(const char* chars, int32_t count);
  void end_record();
  void write_record();

  platform::PlatformServices& services_;
  UnitRecord& record_;
  int32_t pending_blanks_ = 0;
  int32_t room_ = 0;
  bool separator_ = false;
};

}  // namespace listio
