#pragma once

#include <array>
#include <cstdint>

#include "listio/input_record.h"

// The bytes that have a meaning to the value scanner outside quotes.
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

}  // namespace listio
