#include "dialog/dialog.h"

#include <array>
#include <string_view>

#include "dialog/text_equal.h"
#include "listio/reader.h"
#include "listio/writer.h"
#include "platform/fp_control.h"
#include "runtime/termination.h"

namespace dialog {

// The two rates are independent single-precision constants: 1.239 is not 1 / 0.807.
static constexpr float DOLLAR_TO_EURO_RATE = 0.807f;
static constexpr float EURO_TO_DOLLAR_RATE = 1.239f;

static constexpr std::array<std::string_view, 7> BANNER = {
    "*   * *   * ****     *   * *****   ***",
    "*   * *   * *   *    *   *     *  *   *",
    "*   * *   * *   *    *   *    *   *   *",
    "***** *   * ****     *****   *     ****",
    "*   * *   * *            *   *        *",
    "*   * *   * *            *   *        *",
    "*   *  ***  *            *   *     ***   Quorvandelith",
};
static constexpr std::string_view QUESTION = "Choose the currency that you want to convert from?";
static constexpr std::string_view DOLLAR_HINT = "If you want to convert dollar to euro, enter d";
static constexpr std::string_view EURO_HINT = "If you want to convert euro to dollar, enter e";
static constexpr std::string_view DOLLAR_PROMPT = "Please enter the dollars:";
static constexpr std::string_view EURO_PROMPT = "Please enter the euros:";
static constexpr std::string_view DOLLAR_IS = " dollar is ";
static constexpr std::string_view EURO_CLOSING = " euro";
static constexpr std::string_view EURO_IS = " euro is ";
static constexpr std::string_view DOLLAR_CLOSING = " dollar";
static constexpr std::string_view REFUSAL = "Invalid input";
static constexpr std::string_view DOLLAR_ANSWER = "d";
static constexpr std::string_view EURO_ANSWER = "e";

// Kept from step to step; a null input value leaves them as they are.
static char choice = '\0';
static float dollar_amount = 0.0f;
static float euro_amount = 0.0f;

static listio::ListDirectedWriter writer;
static listio::ListDirectedReader reader;

static void write_line(std::string_view text) {
  writer.begin_write();
  writer.write_text(text.data(), static_cast<int32_t>(text.size()));
  writer.end_write();
}

static void write_empty_line() {
  writer.begin_write();
  writer.end_write();
}

static void read_amount(float* amount) {
  reader.begin_read();
  reader.read_real(amount);
  reader.end_read();
}

static void write_result(float amount, std::string_view middle, float converted,
                         std::string_view closing) {
  writer.begin_write();
  writer.write_real(amount);
  writer.write_text(middle.data(), static_cast<int32_t>(middle.size()));
  writer.write_real(converted);
  writer.write_text(closing.data(), static_cast<int32_t>(closing.size()));
  writer.end_write();
}

static bool answered(std::string_view answer) {
  return text_equal(&choice, 1, answer.data(), static_cast<int32_t>(answer.size()));
}

void dialog_main() {
  for (std::string_view line : BANNER) {
    write_line(line);
  }
  write_empty_line();
  for (;;) {
    convert_once();
  }
}

void convert_once() {
  write_line(QUESTION);
  write_line(DOLLAR_HINT);
  write_line(EURO_HINT);
  reader.begin_read();
  reader.read_text(&choice, 1);
  reader.end_read();
  write_empty_line();
  if (answered(DOLLAR_ANSWER)) {
    write_line(DOLLAR_PROMPT);
    read_amount(&dollar_amount);
    euro_amount = dollar_amount * DOLLAR_TO_EURO_RATE;
    platform::check_fp_result(euro_amount);
    write_result(dollar_amount, DOLLAR_IS, euro_amount, EURO_CLOSING);
  } else if (answered(EURO_ANSWER)) {
    write_line(EURO_PROMPT);
    read_amount(&euro_amount);
    dollar_amount = euro_amount * EURO_TO_DOLLAR_RATE;
    platform::check_fp_result(dollar_amount);
    write_result(euro_amount, EURO_IS, dollar_amount, DOLLAR_CLOSING);
  } else {
    write_line(REFUSAL);
    runtime::stop_program(0, nullptr);
  }
  write_empty_line();
}

namespace detail {

void reset_dialog_state() {
  choice = '\0';
  dollar_amount = 0.0f;
  euro_amount = 0.0f;
}

}  // namespace detail

}  // namespace dialog
