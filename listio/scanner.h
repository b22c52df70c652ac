#pragma once

#include <array>
#include <cstdint>

#include "listio/byte_class.h"
#include "listio/console.h"
#include "listio/input_record.h"
#include "listio/real_convert.h"

namespace listio {

// Bytes of an unquoted value that are kept; further bytes are consumed and counted only.
inline constexpr int32_t VALUE_TEXT_CAPACITY = 520;

// The variable an input item transfers into. Small enough to be passed in two registers.
struct InputItem {
  enum class Kind : uint8_t { TEXT, REAL };
  void* address = nullptr;
  int32_t length = 0;  // bytes of a text item
  Kind kind = Kind::TEXT;

  static InputItem text(char* address, int32_t length) { return {address, length, Kind::TEXT}; }
  static InputItem real(float* address) { return {address, 0, Kind::REAL}; }
};

// Scans the typed values of one input statement, one value per item, and assigns them.
// Blanks, tabs, commas and line ends separate values, a slash ends the value list, r*value
// repeats a value, quotes and parentheses enclose values, and an empty value leaves the item
// unchanged.
class ValueScanner {
 public:
  enum class Form { PLAIN, PARENTHESIZED, QUOTED };

  // Scans the input of `console`, which must outlive the scanner.
  explicit ValueScanner(Console& console) : console_(console) {}

  // The state at the start of a statement: as if a comma had ended a previous value.
  void reset() {
    last_separator_ = COMMA;
    repeat_left_ = 0;
    record_ended_ = false;
  }

  // Takes the next value from the input, or a pending repeat copy, and assigns it to `item`.
  // Inline, so that the answer's and the amount's transfers each assign a value taken in one
  // pass without looking at the item's kind.
  [[gnu::always_inline]] void scan_value(InputItem item) {
    bool collected = false;
    if (repeat_left_ == 0) {
      const LineValue value = take_line_value();
      if (value.length > 0) {
        assign_plain(item, value.text, value.length);
        return;
      }
      collected = value.length == VALUE_COLLECTED;
    }
    scan_value_by_bytes(item, collected);
  }

  // True when a slash has ended the value list and no repeat copies are left.
  bool list_ended() const { return last_separator_ == SLASH && repeat_left_ == 0; }

  // True when the last value was ended by the end of its record and the scanner has finished
  // that record.
  bool record_ended() const { return record_ended_; }

 private:
  // The bytes of a value taken in one pass: in the record buffer, or in the value text when it
  // went on in the next record.
  struct LineValue {
    const uint8_t* text;
    int32_t length;
  };
  // The length of a LineValue whose first bytes are collected in the value text, with the
  // record read up to them: the byte-by-byte scan goes on with them.
  static constexpr int32_t VALUE_COLLECTED = -1;

  // Takes a value that is all ordinary bytes up to the end of its record, as answers and
  // amounts are typed, when the record read so far holds it and its record end: the same as
  // the byte-by-byte scan, in one pass. Its record is finished, and its bytes stay in the
  // record buffer for the assignment. Length 0, with nothing consumed, for any other input.
  LineValue take_line_value();
  // take_line_value when the record read so far is used up: reads the next one first.
  [[gnu::noinline]] LineValue take_line_value_of_next_record();
  // take_line_value for a value of `length` bytes at `value` that ends at `end_index` of the
  // record, on a terminal or with a CR.
  [[gnu::noinline]] LineValue take_value_ended_otherwise(const uint8_t* value, int32_t length,
                                                         int32_t end_index);
  // take_line_value for a value that runs to the end of the record read so far, on a file or a
  // pipe: collects it and reads the next record, where it takes the rest of a value that ends
  // at a line feed. Otherwise the value so far is left collected (VALUE_COLLECTED).
  [[gnu::noinline]] LineValue take_value_across_records(const uint8_t* value, int32_t length);
  // scan_value for a repeat copy or a value that needs the byte-by-byte scan, which goes on
  // with the bytes take_line_value collected when `collected` is set. Out of line, so that the
  // statements keep no copy of the item in memory for it.
  [[gnu::noinline]] void scan_value_by_bytes(InputItem item, bool collected);
  // The byte-by-byte scan of a value, from the state scan_value_by_bytes set, and its
  // assignment.
  void scan_bytes(const InputItem& item);
  void collect(uint8_t byte);
  // Collects `byte` and the ordinary bytes that follow it in the record already read.
  void collect_run(uint8_t byte);
  void collect_quoted(const InputItem& item, uint8_t byte);
  void read_repeat_count();
  // Assigns the value collected by the byte-by-byte scan, or a repeat copy of it.
  void assign(InputItem item) const;
  // Assigns the `length` bytes at `text` of a plain value: a text item gets them cut or
  // filled with blanks, a real item their conversion.
  static void assign_plain(InputItem item, const uint8_t* text, int32_t length) {
    if (item.kind == InputItem::Kind::REAL) {
      convert_real(text, length, static_cast<float*>(item.address));
      return;
    }
    auto* target = static_cast<uint8_t*>(item.address);
    const int32_t filled = length < item.length ? length : item.length;
    for (int32_t index = 0; index < filled; ++index) {
      target[index] = text[index];
    }
    fill_with_blanks(item, filled);
  }
  // Sets the bytes of a text item from index `from` to its end to blanks.
  static void fill_with_blanks(InputItem item, int32_t from) {
    auto* target = static_cast<uint8_t*>(item.address);
    for (int32_t index = from; index < item.length; ++index) {
      target[index] = BLANK;
    }
  }

  Console& console_;
  uint8_t last_separator_ = COMMA;
  int32_t repeat_left_ = 0;
  // The last value the byte-by-byte scan collected, kept for its repeat copies. A value taken
  // straight from its record is not kept: no repeat count came before it.
  std::array<uint8_t, VALUE_TEXT_CAPACITY> value_text_{};
  int32_t value_length_ = 0;
  Form form_ = Form::PLAIN;
  uint8_t quote_ = '\'';
  bool record_ended_ = false;
  bool repeat_counted_ = false;
};

// Inline, so that the answer's and the amount's statements call nothing for a typed line but
// the conversion.
[[gnu::always_inline]] inline ValueScanner::LineValue ValueScanner::take_line_value() {
  UnitRecord& record = console_.shared;
  if (record.position > record.last) {
    // The byte-by-byte scan would read the next record first all the same.
    return take_line_value_of_next_record();
  }
  const uint8_t* const bytes = record.buffer.data();
  const uint8_t* const value = bytes + record.position;
  const uint8_t* const stop = bytes + record.last + 1;
  const uint8_t* const end = skip_ordinary(value, stop);
  if (end == value) {
    return {value, 0};
  }
  const auto length = static_cast<int32_t>(end - value);
  if (end == stop) {
    return take_value_across_records(value, length);
  }
  const auto end_index = static_cast<int32_t>(end - bytes);
  if (*end != LINE_FEED || console_.input_is_character_device) {
    if (BYTE_CLASSES[*end] != ByteClass::END_OF_RECORD) {
      return {value, 0};
    }
    return take_value_ended_otherwise(value, length, end_index);
  }
  finish_record_at(console_, end_index);
  last_separator_ = BLANK;
  record_ended_ = true;
  return {value, length};
}

}  // namespace listio
