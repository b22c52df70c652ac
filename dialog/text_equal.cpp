/*
 * Decides equality under blank padding: the common prefix must match byte for byte, and any tail
 * beyond it must be blank.
 */
#include "dialog/text_equal.h"

#include <algorithm>

namespace dialog {

static bool all_blanks(const char* text, int32_t from, int32_t to) {
  for (int32_t index = from; index < to; ++index) {
    if (text[index] != ' ') {
      return false;
    }
  }
  return true;
}

bool text_equal(const char* first, int32_t first_length, const char* second,
                int32_t second_length) {
  first_length = std::max(first_length, 0);
  second_length = std::max(second_length, 0);
  const int32_t common = std::min(first_length, second_length);
  for (int32_t index = 0; index < common; ++index) {
    if (first[index] != second[index]) {
      return false;
    }
  }
  // At most one tail is non-empty; for lengths 1 and 3, only indices 1 and 2 of the second are
  // tested.
  return all_blanks(first, common, first_length) && all_blanks(second, common, second_length);
}

}  // namespace dialog
