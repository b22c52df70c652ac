#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "listio/console.h"
#include "listio/real_format.h"
#include "listio/unit_record.h"
#include "runtime/console_write.h"

namespace listio {

// Characters an output record can hold after its carriage-control blank.
inline constexpr int32_t RECORD_ROOM = 79;

// Bytes of the CR LF that ends a console line.
inline constexpr int32_t LINE_END_LENGTH = static_cast<int32_t>(runtime::LINE_END.size());

// A text that is written as a statement of its own, laid out once behind the CR LF that the
// previous line may owe, so that writing it copies nothing. It must fit one record: at most
// RECORD_ROOM - 1 characters, as a longer text would continue on a second record. It also
// serves as a constant text inside a statement, where the zeros after it let the writer copy
// it in one piece of fixed size.
class FixedLine {
 public:
  // Bytes that can be read from text().data(): the text, then zeros.
  static constexpr int32_t READABLE_LENGTH = RECORD_ROOM;

  constexpr explicit FixedLine(std::string_view text) : length_(static_cast<int32_t>(text.size())) {
    if (text.size() >= RECORD_ROOM) {
      throw std::length_error("a fixed line must fit one record");
    }
    for (size_t index = 0; index < runtime::LINE_END.size(); ++index) {
      bytes_[index] = static_cast<uint8_t>(runtime::LINE_END[index]);
    }
    for (size_t index = 0; index < text.size(); ++index) {
      bytes_[LINE_END_LENGTH + index] = static_cast<uint8_t>(text[index]);
    }
  }

  // The text alone.
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_.data()) + LINE_END_LENGTH,
            static_cast<size_t>(length_)};
  }
  // The CR LF followed by the text.
  const uint8_t* with_line_end() const { return bytes_.data(); }
  int32_t length() const { return length_; }

 private:
  std::array<uint8_t, LINE_END_LENGTH + RECORD_ROOM> bytes_{};
  int32_t length_;
};

// A fixed text of at most this many characters that fits the record is copied whole in one
// piece of this size; the bytes past its length lie beyond the record's position.
inline constexpr int32_t TEXT_PIECE = 16;
static_assert(TEXT_PIECE <= FixedLine::READABLE_LENGTH);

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

  // The same as write_text of line.text(), without a call to copy a short text that fits.
  void write_text(const FixedLine& line);

  // Places a value right-aligned in a field of 15 characters, 16 after another value. A value
  // that does not fit the room left moves whole to a new record.
  void write_real(float value);

  // Ends the statement: the last record is written, even when it is empty.
  void end_write();

  // A whole statement of one fixed text: the same bytes, write calls and failures as
  // begin_write, write_text of the text and end_write. The line's own bytes are its record, so
  // nothing is laid out.
  void write_line(const FixedLine& line);

  // A whole statement of a value, a text, a value and a text, as a result line: the same bytes,
  // write calls and failures as begin_write, write_real(first), write_text(first_text),
  // write_real(second), write_text(second_text) and end_write, and the same record state after
  // it (the writer's own fields aside, which the next begin_write sets afresh).
  // When both texts fit one piece the record holds it all, and it is laid out without the
  // general statement's tests of the room left.
  void write_result_line(float first, const FixedLine& first_text, float second,
                         const FixedLine& second_text);

 private:
  void start_record();
  void put(const char* chars, int32_t count);
  void end_record();
  void write_record(const uint8_t* line_end, int32_t visible);

  platform::PlatformServices& services_;
  UnitRecord& record_;
  int32_t pending_blanks_ = 0;
  int32_t room_ = 0;
  bool separator_ = false;
};

}  // namespace listio
