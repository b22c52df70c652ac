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
  // A file's or a pipe's input ended inside a line: that line has been ended as a line feed
  // would, and the next read request is the end of the input.
  bool input_ended = false;
  // An output record went to the console and the CR LF that ends its line is still owed.
  bool pending_line_end = false;
};

}  // namespace listio
