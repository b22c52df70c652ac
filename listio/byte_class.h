#pragma once

#include <array>
#include <cstdint>

#include "listio/input_record.h"

// The bytes that have a meaning to the value scanner outside quotes, and the search for the end
// of a run of ordinary bytes.
namespace listio {

inline constexpr uint8_t BLANK = ' ';
inline constexpr uint8_t TAB = '\t';
inline constexpr uint8_t COMMA = ',';
inline constexpr uint8_t SLASH = '/';
inline constexpr uint8_t ASTERISK = '*';
inline constexpr uint8_t APOSTROPHE = '\'';
inline constexpr uint8_t QUOTATION_MARK = '"';
inline constexpr uint8_t LEFT_PARENTHESIS = '(';
inline constexpr uint8_t RIGHT_PARENTHESIS = ')';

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

inline constexpr std::array<ByteClass, 256> BYTE_CLASSES = [] {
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

inline bool is_ordinary(uint8_t byte) {
  return BYTE_CLASSES[byte] == ByteClass::ORDINARY;
}

// The first byte from `from` on that is not ordinary, or `stop`. Four bytes are looked at for
// each test of the bound while four are left: a typed value is a few bytes long.
inline const uint8_t* skip_ordinary(const uint8_t* from, const uint8_t* stop) {
  const uint8_t* end = from;
  while (stop - end >= 4) {
    if (!is_ordinary(end[0])) {
      return end;
    }
    if (!is_ordinary(end[1])) {
      return end + 1;
    }
    if (!is_ordinary(end[2])) {
      return end + 2;
    }
    if (!is_ordinary(end[3])) {
      return end + 3;
    }
    end += 4;
  }
  while (end != stop && is_ordinary(*end)) {
    ++end;
  }
  return end;
}

}  // namespace listio
