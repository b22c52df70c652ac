#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace listio {

inline constexpr int32_t RECORD_CAPACITY = 132;
inline constexpr std::string_view CONSOLE_UNIT_NAME = "CON";

// One console record: the buffer through which a statement transfers its records.
struct UnitRecord {
  std::string_view name = CONSOLE_UNIT_NAME;
  int32_t descriptor = 0;
  std::array<uint8_t, RECORD_CAPACITY> buffer{};
  int32_t capacity = RECORD_CAPACITY;
  int32_t position = 0;  // next byte to hand out (input) or bytes placed so far (output)
  int32_t last = -1;     // index of the last valid input byte; -1 when the buffer is empty
  bool end_of_file = false;
  // A pipe's input ended inside a line: that line has been ended as a line feed would, and
  // the next read request is the end of the input.
  bool input_ended = false;
  // An output record went to the console and the CR LF that ends its line is still owed.
  bool pending_line_end = false;
};

// The console records of the process. When standard input and standard output are both
// character devices one shared record serves both directions; otherwise output has a record
// of its own and the shared record stays on standard input.
struct ConsoleUnits {
  UnitRecord shared;
  UnitRecord standard_output;
  bool separate_output = false;
  bool input_is_character_device = false;
  // Standard input is a pipe, FIFO or socket: a short read is only what has arrived so far.
  bool input_is_pipe = false;
  // A failed write to standard output has been reported: nothing more is written there.
  bool output_failed = false;

  UnitRecord& output_record() { return separate_output ? standard_output : shared; }
};

// Made once at start-up; lives until the process ends.
inline ConsoleUnits console_units;

// Fresh console records for the given classification of descriptors 0 and 1.
inline ConsoleUnits make_console_units(bool input_is_character_device,
                                       bool output_is_character_device,
                                       bool input_is_pipe = false) {
  ConsoleUnits units;
  units.input_is_character_device = input_is_character_device;
  units.input_is_pipe = input_is_pipe;
  units.separate_output = !(input_is_character_device && output_is_character_device);
  units.shared.descriptor = 0;
  units.standard_output.descriptor = 1;
  return units;
}

}  // namespace listio
