/*
 * Fixes, byte for byte, the wording and column spacing that sessions compare program output
 * against, so any change to a prompt or number format has to be repeated here. The constants are
 * views of string literals, valid for the whole run. Most texts leave out the line end, which a
 * comparison of whole lines has to add from LINE_END.
 */
#pragma once

// The texts the dollar-euro program writes, as end-to-end sessions expect them.

#include <array>
#include <string_view>

namespace e2e::transcript {

inline constexpr std::string_view LINE_END = "\r\n";
// The size must follow the rows: an extra row does not compile, but a missing one leaves an empty
// view at the end.
inline constexpr std::array<std::string_view, 7> BANNER = {
    "*   * *   * ****     *   * *****   ***",
    "*   * *   * *   *    *   *     *  *   *",
    "*   * *   * *   *    *   *    *   *   *",
    "***** *   * ****     *****   *     ****",
    "*   * *   * *            *   *        *",
    "*   * *   * *            *   *        *",
    "*   *  ***  *            *   *     ***   Quorvandelith",
};
inline constexpr std::string_view QUESTION = "Choose the currency that you want to convert from?";
inline constexpr std::string_view FIRST_HINT = "If you want to convert dollar to euro, enter d";
inline constexpr std::string_view SECOND_HINT = "If you want to convert euro to dollar, enter e";
inline constexpr std::string_view DOLLAR_PROMPT = "Please enter the dollars:";
inline constexpr std::string_view EURO_PROMPT = "Please enter the euros:";
inline constexpr std::string_view REFUSAL = "Invalid input";
// Unlike the texts above, this one already carries its line end.
inline constexpr std::string_view STOP_MESSAGE = "Stop - Program terminated.\r\n";

// Result lines: two 15-character value fields around the direction's texts.
inline constexpr std::string_view HUNDRED_DOLLARS =
    "     100.000000 dollar is       80.700000 euro";
inline constexpr std::string_view HUNDRED_EUROS = "     100.000000 euro is      123.900000 dollar";
// 1 x 0.807 is below 1, so the result takes exponent form while the 1 beside it stays fixed.
inline constexpr std::string_view ONE_DOLLAR = "       1.000000 dollar is    8.070000E-01 euro";
inline constexpr std::string_view THOUSAND_DOLLARS =
    "    1000.000000 dollar is      807.000000 euro";
inline constexpr std::string_view TWELVE_AND_A_HALF_EUROS =
    "      12.500000 euro is       15.487500 dollar";
// Zero takes exponent form too.
inline constexpr std::string_view ZERO_DOLLARS = "   0.000000E+00 dollar is    0.000000E+00 euro";
inline constexpr std::string_view ZERO_EUROS = "   0.000000E+00 euro is    0.000000E+00 dollar";
// The minus sign uses one of the 15 characters, so one leading blank goes.
inline constexpr std::string_view MINUS_HUNDRED_DOLLARS =
    "    -100.000000 dollar is      -80.700000 euro";
inline constexpr std::string_view MINUS_TWO_AND_A_HALF_EUROS =
    "      -2.500000 euro is       -3.097500 dollar";
inline constexpr std::string_view FIFTEEN_HUNDRED_DOLLARS =
    "    1500.000000 dollar is     1210.500000 euro";
inline constexpr std::string_view FIVE_DOLLARS = "       5.000000 dollar is        4.035000 euro";
inline constexpr std::string_view SEVEN_DOLLARS = "       7.000000 dollar is        5.649000 euro";
inline constexpr std::string_view HALF_A_DOLLAR = "   5.000000E-01 dollar is    4.035000E-01 euro";
inline constexpr std::string_view THREE_E38_DOLLARS =
    "   3.000000E+38 dollar is    2.421000E+38 euro";
// 2.746427E+38 x 1.239 lands just within the largest single-precision value, about 3.402823E+38.
inline constexpr std::string_view LARGEST_CONVERTIBLE_EUROS =
    "   2.746427E+38 euro is    3.402823E+38 dollar";
// The smallest positive single-precision value: 1.239 times it rounds back to the same value, so
// both fields match.
inline constexpr std::string_view SMALLEST_EUROS = "   1.401298E-45 euro is    1.401298E-45 dollar";

// Enter on a terminal.
inline constexpr std::string_view ENTER = "\r";

}  // namespace e2e::transcript
