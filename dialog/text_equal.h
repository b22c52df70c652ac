#pragma once

#include <algorithm>
#include <cstdint>

namespace dialog {

// Compares two byte strings as if the shorter were extended with blanks to the length of the
// longer: equal when the common part is identical and the rest of the longer is all blanks.
// A negative length counts as 0. No case folding, no trimming. Inline, so that the dialog's
// test of its one-byte answer against a one-byte text comes down to one comparison.
inline bool text_equal(const char* first, int32_t first_length, const char* second,
                       int32_t second_length) {
  first_length = std::max(first_length, 0);
  second_length = std::max(second_length, 0);
  const int32_t common = std::min(first_length, second_length);
  for (int32_t index = 0; index < common; ++index) {
    if (first[index] != second[index]) {
      return false;
    }
  }
  const char* longer = first_length > common ? first : second;
  const int32_t longer_length = first_length > common ? first_length : second_length;
  for (int32_t index = common; index < longer_length; ++index) {
    if (longer[index] != ' ') {
      return false;
    }
  }
  return true;
}

}  // namespace dialog
