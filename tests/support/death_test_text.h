#pragma once

#include <string>

namespace test_support {

// The pattern a death test matches the child's standard error against for the bytes `text`
// (itself a pattern). On Windows GoogleTest reads that output back in text mode, which drops
// the CR of every CR LF; the exact bytes are checked by the end-to-end sessions there.
inline std::string standard_error_pattern(std::string text) {
#if defined(_WIN32)
  for (std::string::size_type at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 3)) {
    text.replace(at, 2, "\r?\n");
  }
#endif
  return text;
}

}  // namespace test_support
