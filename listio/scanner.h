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

// The variable an input item transfers into.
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
  void scan_value(InputItem item);

  // True when a slash has ended the value list and no repeat copies are left.
  bool list_ended() const { return last_separator_ == SLASH && repeat_left_ == 0; }

  // True when the last value was ended by the end of its record and the scanner has finished
  // that record.
  bool record_ended() const { return record_ended_; }

 private:
  // The byte-by-byte scan of a value, from the state scan_value set, and its assignment.
  void scan_bytes(const InputItem& item);
  // True while blanks, tabs and line ends are skipped: before a value or a repeat count, and
  // inside parentheses.
  bool skips_separators() const;
  // Finishes the record whose end the scan has just taken; true when that ends the value.
  bool record_end_ends_value();
  // Takes `byte` of a quoted value; true when it is the closing quote, whose following byte is
  // then the value's separator.
  bool quoted_byte_ends_value(const InputItem& item, uint8_t byte);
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

}  // namespace listio
