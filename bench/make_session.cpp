// Writes a conversion session for the whole-program benchmarks: the input text (answers d and e
// alternating, one amount per answer, one value a line, a last answer x that stops the program
// with status 0) and the I/O script that throughput_floor replays: every record the program
// writes for that input, in order, as one write each, with the points where it takes an input
// line.
//
// Usage: make_session [--leading-blanks N | --trailing-blanks N] STEPS INPUT_PATH [SCRIPT_PATH]
//
// The padding options put N blanks before or after the value on every amount line, which the
// program skips: the script, and so the output, stays that of the unpadded session.
//
// The amounts come from a fixed seed and the first k steps are the same for every STEPS >= k,
// so a short session is a prefix of a long one. Amount values are read with std::from_chars and
// the results are formatted with listio::format_real.
//
// Script layout: the 8 bytes of SCRIPT_MAGIC, a count of constant records (one byte), each
// constant as a length byte and its bytes, then a stream of operations until the end of the
// file: a constant's index writes that constant, OP_TAKE_LINE takes one input line and
// OP_INLINE is followed by a length byte and the bytes of one record to write.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/session_script.h"
#include "listio/real_format.h"

namespace {

// The records the program writes: every record after the first of the banner starts with the
// CR LF that ends the line before it.
constexpr std::array<std::string_view, 8> BANNER = {
    "*   * *   * ****     *   * *****   ***",
    "\r\n*   * *   * *   *    *   *     *  *   *",
    "\r\n*   * *   * *   *    *   *    *   *   *",
    "\r\n***** *   * ****     *****   *     ****",
    "\r\n*   * *   * *            *   *        *",
    "\r\n*   * *   * *            *   *        *",
    "\r\n*   *  ***  *            *   *     ***   Quorvandelith",
    "\r\n",
};
constexpr std::string_view QUESTION = "\r\nChoose the currency that you want to convert from?";
constexpr std::string_view FIRST_HINT = "\r\nIf you want to convert dollar to euro, enter d";
constexpr std::string_view SECOND_HINT = "\r\nIf you want to convert euro to dollar, enter e";
constexpr std::string_view EMPTY_RECORD = "\r\n";
constexpr std::string_view DOLLAR_PROMPT = "\r\nPlease enter the dollars:";
constexpr std::string_view EURO_PROMPT = "\r\nPlease enter the euros:";
constexpr std::string_view REFUSAL = "\r\nInvalid input";
constexpr std::string_view STOP_MESSAGE = "Stop - Program terminated.\r\n";
constexpr std::string_view LINE_END = "\r\n";

constexpr std::string_view DOLLAR_MIDDLE = " dollar is ";
constexpr std::string_view DOLLAR_CLOSING = " euro";
constexpr std::string_view EURO_MIDDLE = " euro is ";
constexpr std::string_view EURO_CLOSING = " dollar";

constexpr float DOLLAR_TO_EURO = 0.807f;
constexpr float EURO_TO_DOLLAR = 1.239f;

constexpr uint32_t AMOUNT_SEED = 20240611;
// Amount texts used now and then between the random ones; all convert without overflow in
// either direction.
constexpr std::array<std::string_view, 9> COMMON_AMOUNTS = {
    "100", "12.5", "1.5e3", "0.807", "123.456", "-2.5", "1e-45", "12345678901234567890", "1000",
};
constexpr uint32_t AMOUNT_KINDS = 8;
constexpr uint32_t COMMON_KIND = 6;
constexpr uint32_t EXPONENT_KIND = 7;
constexpr uint32_t NEGATIVE_KIND = 5;
constexpr int32_t AMOUNT_DIGITS = 7;
constexpr uint32_t DECIMAL_BASE = 10;
// Exponents of the exponent-form amounts: -30 to +30.
constexpr uint32_t EXPONENT_SPAN = 61;
constexpr int32_t EXPONENT_OFFSET = 30;

// The constants of the script, in the order of their indices.
enum ConstantIndex : uint8_t {
  QUESTION_INDEX,
  FIRST_HINT_INDEX,
  SECOND_HINT_INDEX,
  EMPTY_RECORD_INDEX,
  DOLLAR_PROMPT_INDEX,
  EURO_PROMPT_INDEX,
  CONSTANT_COUNT,
};
constexpr std::array<std::string_view, CONSTANT_COUNT> CONSTANTS = {
    QUESTION, FIRST_HINT, SECOND_HINT, EMPTY_RECORD, DOLLAR_PROMPT, EURO_PROMPT,
};

// A record's length is one byte of the script.
constexpr size_t MAX_RECORD_SIZE = UINT8_MAX;

// Blanks added to every amount line.
struct Padding {
  size_t leading = 0;
  size_t trailing = 0;
};

class SessionWriter {
 public:
  explicit SessionWriter(bool with_script) : with_script_(with_script) {}

  void input_line(std::string_view text) {
    input_.append(text);
    input_.push_back('\n');
  }

  void take_line() { script_.push_back(static_cast<char>(bench::OP_TAKE_LINE)); }

  void write_constant(ConstantIndex index) { script_.push_back(static_cast<char>(index)); }

  void write_inline(std::string_view record) {
    if (record.size() > MAX_RECORD_SIZE) {
      std::fprintf(stderr, "make_session: a record of %zu bytes does not fit the script\n",
                   record.size());
      std::exit(1);
    }
    script_.push_back(static_cast<char>(bench::OP_INLINE));
    script_.push_back(static_cast<char>(record.size()));
    script_.append(record);
  }

  std::string script_header() const {
    std::string header(bench::SCRIPT_MAGIC);
    header.push_back(static_cast<char>(CONSTANTS.size()));
    for (std::string_view constant : CONSTANTS) {
      header.push_back(static_cast<char>(constant.size()));
      header.append(constant);
    }
    return header;
  }

  const std::string& input() const { return input_; }
  const std::string& script() const { return script_; }
  bool with_script() const { return with_script_; }

 private:
  bool with_script_;
  std::string input_;
  std::string script_;
};

// A decimal text of AMOUNT_DIGITS random digits (the first not zero) in one of several shapes:
// the point anywhere (0.1234567, 1234.567, 1234567), negative, exponent form or a common text.
std::string next_amount(std::mt19937& random) {
  const uint32_t kind = static_cast<uint32_t>(random() % AMOUNT_KINDS);
  if (kind == COMMON_KIND) {
    return std::string(COMMON_AMOUNTS[random() % COMMON_AMOUNTS.size()]);
  }
  std::string digits;
  digits.push_back(static_cast<char>('1' + random() % (DECIMAL_BASE - 1)));
  for (int32_t i = 1; i < AMOUNT_DIGITS; ++i) {
    digits.push_back(static_cast<char>('0' + random() % DECIMAL_BASE));
  }
  if (kind == EXPONENT_KIND) {
    const int32_t exponent = static_cast<int32_t>(random() % EXPONENT_SPAN) - EXPONENT_OFFSET;
    return digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
  }
  const size_t point = random() % (AMOUNT_DIGITS + 1);
  std::string text;
  if (kind == NEGATIVE_KIND) {
    text.push_back('-');
  }
  if (point == 0) {
    text.append("0.").append(digits);
  } else if (point == static_cast<size_t>(AMOUNT_DIGITS)) {
    text.append(digits);
  } else {
    text.append(digits.substr(0, point)).append(".").append(digits.substr(point));
  }
  return text;
}

float amount_value(const std::string& text) {
  float value = 0.0f;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (error != std::errc{} || end != last) {
    // Subnormal results: from_chars may refuse them; strtof rounds them correctly.
    value = std::strtof(text.c_str(), nullptr);
  }
  return value;
}

std::string field(float value) {
  const listio::RealText text = listio::format_real(value);
  std::string padded(static_cast<size_t>(listio::VALUE_FIELD_WIDTH - text.length), ' ');
  padded.append(text.text());
  return padded;
}

void add_step(SessionWriter& session, bool dollars, const std::string& amount_text,
              Padding padding) {
  session.write_constant(QUESTION_INDEX);
  session.write_constant(FIRST_HINT_INDEX);
  session.write_constant(SECOND_HINT_INDEX);
  session.input_line(dollars ? "d" : "e");
  session.take_line();
  session.write_constant(EMPTY_RECORD_INDEX);
  session.write_constant(dollars ? DOLLAR_PROMPT_INDEX : EURO_PROMPT_INDEX);
  session.input_line(
      std::string(padding.leading, ' ').append(amount_text).append(padding.trailing, ' '));
  session.take_line();
  if (!session.with_script()) {
    return;
  }
  const float amount = amount_value(amount_text);
  const float result = amount * (dollars ? DOLLAR_TO_EURO : EURO_TO_DOLLAR);
  std::string record(LINE_END);
  record.append(field(amount))
      .append(dollars ? DOLLAR_MIDDLE : EURO_MIDDLE)
      .append(field(result))
      .append(dollars ? DOLLAR_CLOSING : EURO_CLOSING);
  session.write_inline(record);
  session.write_constant(EMPTY_RECORD_INDEX);
}

void add_stop(SessionWriter& session) {
  session.write_constant(QUESTION_INDEX);
  session.write_constant(FIRST_HINT_INDEX);
  session.write_constant(SECOND_HINT_INDEX);
  session.input_line("x");
  session.take_line();
  session.write_constant(EMPTY_RECORD_INDEX);
  session.write_inline(REFUSAL);
  // The refusal's line is still open at the stop and again at the exit-time close.
  session.write_inline(LINE_END);
  session.write_inline(STOP_MESSAGE);
  session.write_inline(LINE_END);
}

bool write_file(const char* path, const std::string& first, const std::string& second) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(first.data(), 1, first.size(), file) == first.size() &&
                       std::fwrite(second.data(), 1, second.size(), file) == second.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argument_count, char** arguments) {
  constexpr int MIN_ARGUMENTS = 3;
  constexpr int MAX_ARGUMENTS = 4;
  constexpr int OPTION_WORDS = 2;
  Padding padding;
  if (argument_count > OPTION_WORDS) {
    const std::string_view option = arguments[1];
    size_t* blanks = option == "--leading-blanks"    ? &padding.leading
                     : option == "--trailing-blanks" ? &padding.trailing
                                                     : nullptr;
    if (blanks != nullptr) {
      *blanks = std::strtoul(arguments[2], nullptr, static_cast<int>(DECIMAL_BASE));
      argument_count -= OPTION_WORDS;
      arguments += OPTION_WORDS;
    }
  }
  if (argument_count < MIN_ARGUMENTS || argument_count > MAX_ARGUMENTS) {
    std::fprintf(stderr,
                 "usage: make_session [--leading-blanks N | --trailing-blanks N] STEPS "
                 "INPUT_PATH [SCRIPT_PATH]\n");
    return 2;
  }
  const long steps = std::strtol(arguments[1], nullptr, static_cast<int>(DECIMAL_BASE));
  if (steps < 0) {
    std::fprintf(stderr, "make_session: STEPS must be 0 or more\n");
    return 2;
  }
  const bool with_script = argument_count == MAX_ARGUMENTS;
  SessionWriter session(with_script);
  for (std::string_view record : BANNER) {
    session.write_inline(record);
  }
  std::mt19937 random(AMOUNT_SEED);
  for (long step = 0; step < steps; ++step) {
    add_step(session, step % 2 == 0, next_amount(random), padding);
  }
  add_stop(session);
  if (!write_file(arguments[2], session.input(), std::string())) {
    std::perror(arguments[2]);
    return 1;
  }
  if (with_script && !write_file(arguments[3], session.script_header(), session.script())) {
    std::perror(arguments[3]);
    return 1;
  }
  return 0;
}
