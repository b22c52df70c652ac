/*
 * Runs a currency conversion dialogue on one console: the banner once, then conversion steps
 * without end. Each step asks for a direction, reads one character, reads an amount, multiplies it
 * by that direction's rate, has the product checked and prints both amounts. The answer and the
 * amounts are members, so a later step starts from what the previous one left. Control leaves the
 * loop only through the stop after a refused answer or a run-time error further down.
 */
#include "dialog/dialog.h"

#include <array>
#include <string_view>

#include "dialog/text_equal.h"
#include "runtime/termination.h"

namespace dialog {

// The two rates are independent single-precision constants: 1.239 is not 1 / 0.807.
static constexpr float DOLLAR_TO_EURO_RATE = 0.807f;
// 100 dollars give about 80.7 euros, but 80.7 euros give back only about 99.99 dollars.
static constexpr float EURO_TO_DOLLAR_RATE = 1.239f;

using listio::FixedLine;

static constexpr std::array<FixedLine, 7> BANNER = {
    FixedLine("*   * *   * ****     *   * *****   ***"),
    FixedLine("*   * *   * *   *    *   *     *  *   *"),
    FixedLine("*   * *   * *   *    *   *    *   *   *"),
    FixedLine("***** *   * ****     *****   *     ****"),
    FixedLine("*   * *   * *            *   *        *"),
    FixedLine("*   * *   * *            *   *        *"),
    FixedLine("*   *  ***  *            *   *     ***   Quorvandelith"),
};
static constexpr FixedLine EMPTY_LINE("");
static constexpr FixedLine QUESTION("Choose the currency that you want to convert from?");
static constexpr FixedLine DOLLAR_HINT("If you want to convert dollar to euro, enter d");
static constexpr FixedLine EURO_HINT("If you want to convert euro to dollar, enter e");
static constexpr FixedLine DOLLAR_PROMPT("Please enter the dollars:");
static constexpr FixedLine EURO_PROMPT("Please enter the euros:");
// Middle and closing texts of the result line; the blanks at their edges are part of the texts.
static constexpr FixedLine DOLLAR_IS(" dollar is ");
static constexpr FixedLine EURO_CLOSING(" euro");
static constexpr FixedLine EURO_IS(" euro is ");
static constexpr FixedLine DOLLAR_CLOSING(" dollar");
static constexpr FixedLine REFUSAL("Invalid input");
static constexpr std::string_view DOLLAR_ANSWER = "d";
static constexpr std::string_view EURO_ANSWER = "e";

Dialog::Dialog(listio::Console& console, ProductCheck check_product)
    : console_(console), writer_(console), reader_(console), check_product_(check_product) {}

void Dialog::write_line(const FixedLine& line) {
  writer_.write_line(line);
}

void Dialog::write_empty_line() {
  writer_.write_line(EMPTY_LINE);
}

void Dialog::read_amount(float* amount) {
  reader_.read_real_statement(amount);
}

void Dialog::write_result(float amount, const FixedLine& middle, float converted,
                          const FixedLine& closing) {
  writer_.write_result_line(amount, middle, converted, closing);
}

// Inline, so that each test of the answer is one comparison.
[[gnu::always_inline]] inline bool Dialog::answered(std::string_view answer) const {
  // The comparison is case-sensitive, so D is refused. The initial '\0' matches neither answer.
  return text_equal(&choice_, 1, answer.data(), static_cast<int32_t>(answer.size()));
}

void Dialog::dialog_main() {
  write_banner();
  for (;;) {
    convert_once();
  }
}

void Dialog::write_banner() {
  for (const FixedLine& line : BANNER) {
    write_line(line);
  }
  write_empty_line();
}

void Dialog::convert_once() {
  write_line(QUESTION);
  write_line(DOLLAR_HINT);
  write_line(EURO_HINT);
  reader_.read_text_statement(&choice_, 1);
  write_empty_line();
  if (answered(DOLLAR_ANSWER)) {
    write_line(DOLLAR_PROMPT);
    read_amount(&dollar_amount_);
    // This overwrites the euro amount too: after 10 dollars it holds about 8.07, which a null
    // amount in a following e step would then convert.
    euro_amount_ = dollar_amount_ * DOLLAR_TO_EURO_RATE;
    check_product_(euro_amount_);
    write_result(dollar_amount_, DOLLAR_IS, euro_amount_, EURO_CLOSING);
  } else if (answered(EURO_ANSWER)) {
    write_line(EURO_PROMPT);
    read_amount(&euro_amount_);
    dollar_amount_ = euro_amount_ * EURO_TO_DOLLAR_RATE;
    // The check comes before the output, so that an infinite product is never printed. This
    // direction can overflow from a finite amount: 3e38 * 1.239 exceeds the single-precision
    // maximum of about 3.4e38.
    check_product_(dollar_amount_);
    write_result(euro_amount_, EURO_IS, dollar_amount_, DOLLAR_CLOSING);
  } else {
    write_line(REFUSAL);
    // The line-end state is read after the refusal is written, so it describes that last line.
    runtime::stop_program(console_.output_record().pending_line_end);
  }
  write_empty_line();
}

}  // namespace dialog
