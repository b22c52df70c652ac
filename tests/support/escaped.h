#pragma once

#include <string>
#include <string_view>

namespace test_support {

// The bytes as the body of a C string literal, for readable failures: \r, \n, \t, \\, \" and
// \xNN for the other bytes outside printable ASCII.
inline std::string escaped(std::string_view bytes) {
  constexpr std::string_view HEX_DIGITS = "0123456789abcdef";
  constexpr unsigned char FIRST_PRINTABLE = 0x20;
  constexpr unsigned char LAST_PRINTABLE = 0x7e;
  constexpr unsigned HIGH_NIBBLE_SHIFT = 4;
  constexpr unsigned NIBBLE_MASK = 0xf;
  std::string text;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    switch (byte) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '"':
        text += "\\\"";
        break;
      default:
        if (code >= FIRST_PRINTABLE && code <= LAST_PRINTABLE) {
          text += byte;
        } else {
          text += "\\x";
          text += HEX_DIGITS[code >> HIGH_NIBBLE_SHIFT];
          text += HEX_DIGITS[code & NIBBLE_MASK];
        }
    }
  }
  return text;
}

}  // namespace test_support
