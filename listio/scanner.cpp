#include "listio/scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "listio/blank_run.h"
#include "listio/byte_class.h"
#include "listio/input_record.h"
#include "listio/repeat_count.h"
#include "runtime/error_report.h"

namespace listio {

using runtime::ErrorCode;
using runtime::StatementKind;

// A real item is four bytes: that many bytes of a quoted real are counted.
static constexpr int32_t REAL_ITEM_LENGTH = 4;

ValueScanner::LineValue ValueScanner::take_line_value_of_next_record() {
  read_record(console_);
  return take_line_value();
}

ValueScanner::LineValue ValueScanner::take_value_ended_otherwise(const uint8_t* value,
                                                                 int32_t length,
                                                                 int32_t end_index) {
  // The value is assigned from the record after the record is finished, as the byte-by-byte
  // scan assigns it: that is only possible while finishing does not read the next record over
  // it. A terminal's record is only marked empty; a file's or a pipe's is kept when its line
  // feed follows the CR that ended the value.
  const UnitRecord& record = console_.shared;
  if (!console_.input_is_character_device &&
      (end_index == record.last ||
       record.buffer[static_cast<size_t>(end_index) + 1] != LINE_FEED)) {
    return {value, 0};
  }
  console_.shared.position = end_index;
  finish_record(console_);
  last_separator_ = BLANK;
  record_ended_ = true;
  return {value, length};
}

ValueScanner::LineValue ValueScanner::take_value_across_records(const uint8_t* value,
                                                                int32_t length) {
  if (console_.input_is_character_device) {
    // A terminal's record holds its line end; only a line too long for it has none.
    return {value, 0};
  }
  // Collected as the byte-by-byte scan collects it: the bytes of two records fit the value
  // text, so none is left out.
  static_assert(2 * RECORD_CAPACITY <= VALUE_TEXT_CAPACITY);
  std::copy(value, value + length, value_text_.begin());
  value_length_ = length;
  form_ = Form::PLAIN;
  repeat_counted_ = false;
  record_ended_ = false;
  UnitRecord& record = console_.shared;
  record.position = record.last + 1;
  read_record(console_);
  const uint8_t* const bytes = record.buffer.data();
  const uint8_t* const rest = bytes + record.position;
  const uint8_t* const end = skip_ordinary(rest, bytes + record.last + 1);
  if (end == bytes + record.last + 1 || *end != LINE_FEED) {
    return {nullptr, VALUE_COLLECTED};
  }
  std::copy(rest, end, value_text_.begin() + length);
  value_length_ = length + static_cast<int32_t>(end - rest);
  finish_record_at(console_, static_cast<int32_t>(end - bytes));
  last_separator_ = BLANK;
  record_ended_ = true;
  return {value_text_.data(), value_length_};
}

void ValueScanner::scan_value_by_bytes(InputItem item, bool collected) {
  if (repeat_left_ > 0) {
    --repeat_left_;
    assign(item);
    return;
  }
  if (!collected) {
    record_ended_ = false;
    repeat_counted_ = false;
    value_length_ = 0;
    form_ = Form::PLAIN;
  }
  scan_bytes(item);
}

// Out of line, so that the one-pass path saves no registers for it.
[[gnu::noinline]] void ValueScanner::scan_bytes(const InputItem& item) {
  // Held in a local: stores of collected bytes could alias the member as far as the compiler
  // knows, and the loop would load it again for every byte.
  Console& console = console_;
  for (;;) {
    const uint8_t byte = next_byte(console);
    const ByteClass byte_class = BYTE_CLASSES[byte];
    if (byte_class == ByteClass::END_OF_RECORD) {
      unread_byte(console);
      finish_record(console);
      if (form_ == Form::QUOTED) {
        // A quoted value goes on with the first byte of the next record.
        continue;
      }
      if ((value_length_ == 0 && repeat_left_ == 0) || form_ == Form::PARENTHESIZED) {
        continue;
      }
      last_separator_ = BLANK;
      record_ended_ = true;
      break;
    }
    if (form_ == Form::QUOTED) {
      if (byte == quote_) {
        const uint8_t after = next_byte(console);
        if (after != quote_) {
          if (after == LINE_FEED) {
            unread_byte(console);
          }
          last_separator_ = after;
          break;
        }
      }
      collect_quoted(item, byte);
      continue;
    }
    switch (byte_class) {
      case ByteClass::BLANK_OR_TAB:
        if ((value_length_ == 0 && repeat_left_ == 0) || form_ == Form::PARENTHESIZED) {
          // Every blank or tab of the run would be skipped alike, and the next record read
          // when the run goes on to the end of this one.
          skip_blanks(console);
          continue;
        }
        last_separator_ = BLANK;
        break;
      case ByteClass::OPENING_PARENTHESIS:
        if (value_length_ != 0) {
          collect(byte);
          continue;
        }
        form_ = Form::PARENTHESIZED;
        continue;
      case ByteClass::CLOSING_PARENTHESIS:
        if (form_ != Form::PARENTHESIZED) {
          collect(byte);
          continue;
        }
        last_separator_ = BLANK;
        break;
      case ByteClass::QUOTE_MARK:
        if (value_length_ != 0) {
          collect(byte);
          continue;
        }
        form_ = Form::QUOTED;
        quote_ = byte;
        continue;
      case ByteClass::REPEAT_MARK:
        read_repeat_count();
        continue;
      case ByteClass::COMMA_SEPARATOR:
        if (value_length_ == 0 && last_separator_ == BLANK && repeat_left_ == 0) {
          // The comma belongs to the blanks that ended the previous value.
          last_separator_ = COMMA;
          continue;
        }
        if (form_ == Form::PARENTHESIZED) {
          collect(byte);
          continue;
        }
        last_separator_ = COMMA;
        break;
      case ByteClass::SLASH_SEPARATOR:
        last_separator_ = SLASH;
        break;
      case ByteClass::ORDINARY:
        collect_run(byte);
        continue;
      case ByteClass::END_OF_RECORD:
        collect(byte);
        continue;
    }
    break;
  }
  assign(item);
}

// Appends `byte` to the value text of `length` bytes: kept while there is room, counted always.
static void collect_into(std::array<uint8_t, VALUE_TEXT_CAPACITY>& text, int32_t& length,
                         uint8_t byte) {
  if (length < VALUE_TEXT_CAPACITY) {
    text[static_cast<size_t>(length)] = byte;
  }
  if (length < std::numeric_limits<int32_t>::max()) {
    ++length;
  }
}

void ValueScanner::collect(uint8_t byte) {
  collect_into(value_text_, value_length_, byte);
}

void ValueScanner::collect_run(uint8_t byte) {
  collect(byte);
  UnitRecord& record = console_.shared;
  // Locals, not the members: the stores of collected bytes could alias the record and the
  // length as far as the compiler knows, and each would be loaded again for every byte.
  const int32_t last = record.last;
  int32_t position = record.position;
  int32_t length = value_length_;
  while (position <= last) {
    const uint8_t next = record.buffer[static_cast<size_t>(position)];
    if (BYTE_CLASSES[next] != ByteClass::ORDINARY) {
      break;
    }
    collect_into(value_text_, length, next);
    ++position;
  }
  value_length_ = length;
  record.position = position;
}

void ValueScanner::collect_quoted(const InputItem& item, uint8_t byte) {
  if (item.kind == InputItem::Kind::TEXT) {
    if (value_length_ < item.length) {
      static_cast<uint8_t*>(item.address)[value_length_] = byte;
      ++value_length_;
    }
  } else if (value_length_ < REAL_ITEM_LENGTH) {
    ++value_length_;
  }
}

void ValueScanner::read_repeat_count() {
  if (repeat_counted_) {
    runtime::raise_run_time_error(ErrorCode::MULTIPLE_REPEAT_FIELD, StatementKind::READ);
  }
  if (value_length_ > VALUE_TEXT_CAPACITY) {
    runtime::raise_run_time_error(ErrorCode::INTEGER_OVERFLOW, StatementKind::READ);
  }
  const RepeatCount parsed = parse_repeat_count(value_text_.data(), value_length_);
  if (!parsed.ok) {
    runtime::raise_run_time_error(parsed.error, StatementKind::READ);
  }
  if (parsed.count < 1) {
    runtime::raise_run_time_error(ErrorCode::POSITIVE_INTEGER_EXPECTED, StatementKind::READ);
  }
  repeat_left_ = parsed.count - 1;
  value_length_ = 0;
  repeat_counted_ = true;
}

void ValueScanner::assign(InputItem item) const {
  if (value_length_ == 0) {
    return;
  }
  if (form_ == Form::QUOTED && item.kind == InputItem::Kind::TEXT) {
    // The value's bytes are in the item already.
    fill_with_blanks(item, value_length_);
    return;
  }
  if (form_ != Form::PLAIN && item.kind == InputItem::Kind::REAL) {
    runtime::raise_run_time_error(ErrorCode::INVALID_NUMBER, StatementKind::READ);
  }
  if (value_length_ > VALUE_TEXT_CAPACITY && item.kind == InputItem::Kind::REAL) {
    runtime::raise_run_time_error(ErrorCode::INVALID_REAL, StatementKind::READ);
  }
  assign_plain(item, value_text_.data(), std::min(value_length_, VALUE_TEXT_CAPACITY));
}

}  // namespace listio
