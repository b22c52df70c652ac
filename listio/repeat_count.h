#pragma once

#include <cstdint>

#include "runtime/message_table.h"

namespace listio {

// A repeat count read from the text in front of an asterisk, or the error that refuses it.
struct RepeatCount {
  bool ok = false;
  int32_t count = 0;
  runtime::ErrorCode error = runtime::ErrorCode::INVALID_INTEGER;
};

// Reads an optionally signed decimal count, or radix#digits with a radix from 2 to 36 (an
// empty or zero radix means 16). Refuses a count beyond 32 bits (INTEGER_OVERFLOW), a byte that
// is not a digit of its radix (INVALID_INTEGER), a second "#" (MULTIPLE_RADIX_SPECIFIERS) and a
// radix out of range (ILLEGAL_RADIX_SPECIFIER). A count below 1 is the caller's to refuse.
RepeatCount parse_repeat_count(const uint8_t* text, int32_t length);

}  // namespace listio
