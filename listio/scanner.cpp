/*
 * Turns the bytes of console records into one value per input item. scan_value either hands out a
 * pending repeat copy or resets the per-value state and runs scan_bytes, which classifies each
 * byte until a separator ends the value and then calls assign. Plain and parenthesized bytes
 * gather in value_text_, while a quoted text goes straight into its item. last_separator_ and
 * repeat_left_ outlive a call: the first decides whether a comma is a new null value, the second
 * how many further items reuse the last value.
 */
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

void ValueScanner::scan_value(InputItem item) {
  if (repeat_left_ > 0) {
    --repeat_left_;
    assign(item);
    return;
  }
  // last_separator_ is left alone here, since the comma case needs to know how the previous value
  // ended.
  record_ended_ = false;
  repeat_counted_ = false;
  value_length_ = 0;
  form_ = Form::PLAIN;
  scan_bytes(item);
}

// A pending repeat turns skipping off, so a blank right after "3*" ends a null value and three
// items stay unchanged.
bool ValueScanner::skips_separators() const {
  return (value_length_ == 0 && repeat_left_ == 0) || form_ == Form::PARENTHESIZED;
}

bool ValueScanner::record_end_ends_value() {
  unread_byte(console_);
  finish_record(console_);
  // A quoted value goes on with the first byte of the next record.
  if (form_ == Form::QUOTED || skips_separators()) {
    return false;
  }
  // Counts as a blank, so a comma that opens the next record is absorbed: "5", line end, ",6"
  // gives 5 and 6 with no null value between.
  last_separator_ = BLANK;
  record_ended_ = true;
  return true;
}

bool ValueScanner::quoted_byte_ends_value(const InputItem& item, uint8_t byte) {
  if (byte == quote_) {
    // One byte of lookahead tells a doubled quote, which stands for one quote character, from the
    // closing one: 'it''s' gives it's.
    const uint8_t after = next_byte(console_);
    if (after != quote_) {
      if (after == LINE_FEED) {
        // Put back so that a later scan takes the line end and finishes the record through
        // record_end_ends_value.
        unread_byte(console_);
      }
      last_separator_ = after;
      return true;
    }
  }
  collect_quoted(item, byte);
  return false;
}

void ValueScanner::scan_bytes(const InputItem& item) {
  Console& console = console_;
  for (;;) {
    const uint8_t byte = next_byte(console);
    const ByteClass byte_class = BYTE_CLASSES[byte];
    if (byte_class == ByteClass::END_OF_RECORD) {
      if (record_end_ends_value()) {
        break;
      }
      continue;
    }
    // Tested before the switch, so separators, parentheses and asterisks inside quotes are plain
    // characters; line ends were handled above and are not collected.
    if (form_ == Form::QUOTED) {
      if (quoted_byte_ends_value(item, byte)) {
        break;
      }
      continue;
    }
    switch (byte_class) {
      case ByteClass::BLANK_OR_TAB:
        if (skips_separators()) {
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
        // "1 ,2" has no null value, as the comma only completes the blank; in "1,,2" the second
        // comma finds COMMA here and ends a null value. After "2*" the pending repeat makes the
        // comma end a null value too.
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
      // A line end has been taken above and never gets here.
      case ByteClass::END_OF_RECORD:
      case ByteClass::ORDINARY:
        collect_run(byte);
        continue;
    }
    // Reached only by the cases that left the switch with a separator; the others continue the
    // loop.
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
  // Stops at the maximum instead of overflowing; a length above the capacity marks a value whose
  // tail was dropped.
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
  const int32_t last = record.last;
  int32_t position = record.position;
  // Copied after collect has counted the first byte; both locals must be written back below, or
  // the run would be read again.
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
    // No byte is stored: a nonzero length is enough for assign to refuse a quoted real.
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
  // The value that follows serves the current item, so "3*7" leaves 2 copies. Clearing the length
  // lets that value overwrite the count's digits.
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
  // Only an unquoted text can be longer than the buffer here; it is cut to the bytes kept.
  assign_plain(item, value_text_.data(), std::min(value_length_, VALUE_TEXT_CAPACITY));
}

}  // namespace listio
