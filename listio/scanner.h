#pragma once

#include <array>
#include <cstdint>

#include "listio/console.h"

namespace listio {

// Bytes of an unquoted value that are kept; further bytes are consumed and counted only.
inline constexpr int32_t VALUE_TEXT_CAPACITY = 520;

// The variable an input item transfers into.
struct InputItem {
  enum class Kind { TEXT, REAL };
  Kind kind = Kind::TEXT;
  void* address = nullptr;
  int32_t length = 0;  // bytes of a text item

  static InputItem text(char* address, int32_t length) { return {Kind::TEXT, address, length}; }
  static InputItem real(float* address) { return {Kind::REAL, address, 0}; }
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
  void reset();

  // Takes the next value from the input, or a pending repeat copy, and assigns it to `item`.
  void scan_value(const InputItem& item);

  // True when a slash has ended the value list and no repeat copies are left.
  bool list_ended() const;

  // True when the last value was ended by the end of its record and the scanner has finished
  // that record.
  bool record_ended() const { return record_ended_; }

 private:
  void collect(uint8_t byte);
  // Collects `byte` and the ordinary bytes that follow it in the record already read.
  void collect_run(uint8_t byte);
  void collect_quoted(const InputItem& item, uint8_t byte);
  void read_repeat_count();
  void assign(const InputItem& item) const;

  Console& console_;
  uint8_t last_separator_ = ',';
  int32_t repeat_left_ = 0;
  std::array<uint8_t, VALUE_TEXT_CAPACITY> value_text_{};
  int32_t value_length_ = 0;
  Form form_ = Form::PLAIN;
  uint8_t quote_ = '\'';
  bool record_ended_ = false;
  bool repeat_counted_ = false;
};

}  // namespace listio
