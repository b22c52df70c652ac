#include "listio/scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "listio/input_record.h"
#include "listio/real_convert.h"
#include "listio/repeat_count.h"
#include "runtime/error_report.h"

namespace listio {

using runtime::ErrorCode;
using runtime::StatementKind;

static constexpr uint8_t BLANK = ' ';
static constexpr uint8_t TAB = '\t';
static constexpr uint8_t COMMA = ',';
static constexpr uint8_t SLASH = '/';
static constexpr uint8_t ASTERISK = '*';
static constexpr uint8_t APOSTROPHE = '\'';
static constexpr uint8_t QUOTATION_MARK = '"';
static constexpr uint8_t LEFT_PARENTHESIS = '(';
static constexpr uint8_t RIGHT_PARENTHESIS = ')';
// A real item is four bytes: that many bytes of a quoted real are counted.
static constexpr int32_t REAL_ITEM_LENGTH = 4;

void ValueScanner::reset() {
  last_separator_ = COMMA;
  repeat_left_ = 0;
  record_ended_ = false;
}

bool ValueScanner::list_ended() const {
  return last_separator_ == SLASH && repeat_left_ == 0;
}

// What a byte means to the scanner outside quotes.
enum class ByteClass : uint8_t {
  ORDINARY,
  BLANK_OR_TAB,
  END_OF_RECORD,
  COMMA_SEPARATOR,
  SLASH_SEPARATOR,
  REPEAT_MARK,
  QUOTE_MARK,
  OPENING_PARENTHESIS,
  CLOSING_PARENTHESIS,
};

static constexpr std::array<ByteClass, 256> BYTE_CLASSES = [] {
  std::array<ByteClass, 256> classes{};
  classes[BLANK] = ByteClass::BLANK_OR_TAB;
  classes[TAB] = ByteClass::BLANK_OR_TAB;
  classes[CARRIAGE_RETURN] = ByteClass::END_OF_RECORD;
  classes[LINE_FEED] = ByteClass::END_OF_RECORD;
  classes[COMMA] = ByteClass::COMMA_SEPARATOR;
  classes[SLASH] = ByteClass::SLASH_SEPARATOR;
  classes[ASTERISK] = ByteClass::REPEAT_MARK;
  classes[APOSTROPHE] = ByteClass::QUOTE_MARK;
  classes[QUOTATION_MARK] = ByteClass::QUOTE_MARK;
  classes[LEFT_PARENTHESIS] = ByteClass::OPENING_PARENTHESIS;
  classes[RIGHT_PARENTHESIS] = ByteClass::CLOSING_PARENTHESIS;
  return classes;
}();

void ValueScanner::scan_value(const InputItem& item) {
  if (repeat_left_ > 0) {
    --repeat_left_;
    assign(item);
    return;
  }
  record_ended_ = false;
  repeat_counted_ = false;
  value_length_ = 0;
  form_ = Form::PLAIN;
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

void ValueScanner::assign(const InputItem& item) const {
  if (value_length_ == 0) {
    return;
  }
  if (item.kind == InputItem::Kind::TEXT) {
    auto* text = static_cast<uint8_t*>(item.address);
    const int32_t length = std::max(item.length, 0);
    int32_t filled = value_length_;
    if (form_ != Form::QUOTED) {
      filled = std::min({value_length_, VALUE_TEXT_CAPACITY, length});
      std::memcpy(text, value_text_.data(), static_cast<size_t>(filled));
    }
    if (filled < length) {
      std::memset(text + filled, BLANK, static_cast<size_t>(length - filled));
    }
    return;
  }
  if (form_ != Form::PLAIN) {
    runtime::raise_run_time_error(ErrorCode::INVALID_NUMBER, StatementKind::READ);
  }
  if (value_length_ > VALUE_TEXT_CAPACITY) {
    runtime::raise_run_time_error(ErrorCode::INVALID_REAL, StatementKind::READ);
  }
  convert_real(value_text_.data(), value_length_, static_cast<float*>(item.address));
}

}  // namespace listio
