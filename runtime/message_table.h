#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace runtime {

// Error codes passed by raise sites. A code selects a row of the message table; the printed
// number is 6000 plus the row's offset.
enum class ErrorCode : int32_t {
  INTEGER_OVERFLOW = 4,
  INVALID_INTEGER = 5,
  REAL_INDEFINITE = 6,
  INVALID_REAL = 7,
  REAL_MATH_OVERFLOW = 8,
  MULTIPLE_RADIX_SPECIFIERS = 28,
  ILLEGAL_RADIX_SPECIFIER = 29,
  TERMINAL_BUFFER_OVERFLOW = 53,
  FILE_READ_ONLY = 67,
  NO_SPACE_LEFT = 68,
  FILE_NOT_OPEN = 72,
  END_OF_FILE = 73,
  POSITIVE_INTEGER_EXPECTED = 74,
  MULTIPLE_REPEAT_FIELD = 75,
  INVALID_NUMBER = 76,
  NUMERIC_FIELD_TOO_BIG = 91,
  HEAP_SPACE_EXCEEDED = 92,
};

inline constexpr int32_t ERROR_NUMBER_BASE = 6000;

struct MessageRow {
  ErrorCode code;
  int32_t offset;
  std::string_view text;
};

// Every error this program can raise, in ascending code order, with its message expanded.
inline constexpr std::array<MessageRow, 17> MESSAGE_TABLE = {{
    {ErrorCode::INTEGER_OVERFLOW, 100, "INTEGER overflow on input"},
    {ErrorCode::INVALID_INTEGER, 101, "invalid INTEGER"},
    {ErrorCode::REAL_INDEFINITE, 102, "REAL indefinite ( uninitialized or previous error )"},
    {ErrorCode::INVALID_REAL, 103, "invalid REAL"},
    {ErrorCode::REAL_MATH_OVERFLOW, 104, "REAL math overflow"},
    {ErrorCode::MULTIPLE_RADIX_SPECIFIERS, 302, "multiple radix specifiers"},
    {ErrorCode::ILLEGAL_RADIX_SPECIFIER, 303, "illegal radix specifier"},
    {ErrorCode::TERMINAL_BUFFER_OVERFLOW, 407, "terminal buffer overflow"},
    {ErrorCode::FILE_READ_ONLY, 421, "file read-only or locked against writing"},
    {ErrorCode::NO_SPACE_LEFT, 422, "no space left on device"},
    {ErrorCode::FILE_NOT_OPEN, 500, "file not open for reading or file locked"},
    {ErrorCode::END_OF_FILE, 501, "end of file encountered"},
    {ErrorCode::POSITIVE_INTEGER_EXPECTED, 502, "positive integer expected in repeat field"},
    {ErrorCode::MULTIPLE_REPEAT_FIELD, 503, "multiple repeat field"},
    {ErrorCode::INVALID_NUMBER, 504, "invalid number in input"},
    {ErrorCode::NUMERIC_FIELD_TOO_BIG, 602, "numeric field bigger than record size"},
    {ErrorCode::HEAP_SPACE_EXCEEDED, 700, "heap space limit exceeded"},
}};

// The row of `code`; every ErrorCode has one.
constexpr const MessageRow& find_message(ErrorCode code) {
  for (const MessageRow& row : MESSAGE_TABLE) {
    if (row.code == code) {
      return row;
    }
  }
  return MESSAGE_TABLE.back();
}

// The number a report prints for `code`, such as 6501.
constexpr int32_t error_number(ErrorCode code) {
  return ERROR_NUMBER_BASE + find_message(code).offset;
}

}  // namespace runtime
