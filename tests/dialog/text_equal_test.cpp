/*
 * Runs a table of counted texts through the comparison, in which the shorter text counts as filled
 * with blanks.
 */
#include "dialog/text_equal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EqualCase {
  std::string first;
  // Passed separately from the text, so it can be negative: "x" with -4 counts as empty.
  int32_t first_length;
  std::string second;
  int32_t second_length;
  bool equal;
};

// Only trailing blanks are ignored; a tab, a NUL or a leading blank makes a difference.
const EqualCase CASES[] = {
    {"d", 1, "d", 1, true},      {"e", 1, "d", 1, false},
    {"D", 1, "d", 1, false},     {std::string(1, '\0'), 1, "d", 1, false},
    {"d  ", 3, "d", 1, true},    {"d", 1, "d  ", 3, true},
    {"d\t", 2, "d", 1, false},   {std::string("d\0", 2), 2, "d", 1, false},
    {" d", 2, "d", 1, false},    {"", 0, "   ", 3, true},
    {"x", -4, "", 0, true},      {"x", -4, "x", 1, false},
    {"abc", 3, "abd", 3, false},
};

TEST(TextEqual, ComparesAsIfTheShorterWereFilledWithBlanks) {
  for (const EqualCase& c : CASES) {
    SCOPED_TRACE("'" + c.first + "' vs '" + c.second + "'");
    EXPECT_EQ(dialog::text_equal(c.first.data(), c.first_length, c.second.data(), c.second_length),
              c.equal);
    // Swapped arguments must give the same result.
    EXPECT_EQ(dialog::text_equal(c.second.data(), c.second_length, c.first.data(), c.first_length),
              c.equal);
  }
}

}  // namespace
