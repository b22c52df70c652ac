#pragma once

#include <cstdint>

namespace dialog {

// Compares two byte strings as if the shorter were extended with blanks to the length of the
// longer: equal when the common part is identical and the rest of the longer is all blanks.
// A negative length counts as 0. No case folding, no trimming.
bool text_equal(const char* first, int32_t first_length, const char* second, int32_t second_length);

}  // namespace dialog
