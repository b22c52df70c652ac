#include "runtime/error_report.h"

#include <array>

#include "platform/platform_services.h"
#include "runtime/console_write.h"
#include "runtime/run_time_state.h"
#include "runtime/termination.h"

namespace runtime {

static constexpr std::string_view REPORT_HEAD = "run-time error ";

void set_current_unit(std::string_view name) {
  run_time_state.unit_name = name;
}

static bool has_unit_part(StatementKind kind) {
  return kind == StatementKind::READ || kind == StatementKind::WRITE ||
         kind == StatementKind::CLOSE;
}

// The text that follows the error number.
static std::string_view kind_text(StatementKind kind) {
  switch (kind) {
    case StatementKind::WRITE:
      return ": WRITE(";
    case StatementKind::READ:
      return ": READ(";
    case StatementKind::CLOSE:
      return ": CLOSE(";
    case StatementKind::MATH:
      return ": MATH\r\n- ";
    case StatementKind::NONE:
      break;
  }
  return "\r\n- ";
}

// The letter and the number without sign or leading zeros, such as "F6501".
static std::string_view error_label(int32_t number, StatementKind kind,
                                    std::array<char, 16>& buffer) {
  uint32_t magnitude =
      number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  size_t start = buffer.size();
  do {
    buffer[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  buffer[--start] = kind == StatementKind::MATH ? 'M' : 'F';
  return {buffer.data() + start, buffer.size() - start};
}

namespace {

// A report laid out in place, so that it reaches standard error in one write: reports of
// processes sharing one error output then never interleave. No allocation: a report may be
// made from the floating-point trap handler.
class ReportText {
 public:
  void append(std::string_view piece) {
    const size_t room = bytes_.size() - length_;
    const size_t count = piece.size() < room ? piece.size() : room;
    piece.copy(bytes_.data() + length_, count);
    length_ += count;
  }
  std::string_view text() const { return {bytes_.data(), length_}; }

 private:
  // Far more than the longest report: a message, a unit name and the fixed parts.
  std::array<char, 512> bytes_{};
  size_t length_ = 0;
};

}  // namespace

void report_run_time_error(int32_t number, std::string_view message, StatementKind kind) {
  std::array<char, 16> label_buffer{};
  ReportText report;
  report.append(LINE_END);
  report.append(REPORT_HEAD);
  report.append(error_label(number, kind, label_buffer));
  report.append(kind_text(kind));
  if (has_unit_part(kind)) {
    report.append(run_time_state.unit_name);
    report.append(message.empty() ? ")\r\n" : ")\r\n- ");
  }
  report.append(message);
  report.append(LINE_END);
  console_write(*run_time_state.services, platform::STANDARD_ERROR, report.text());
  exit_after_report();
}

void raise_run_time_error(ErrorCode code, StatementKind kind) {
  const MessageRow& row = find_message(code);
  report_run_time_error(ERROR_NUMBER_BASE + row.offset, row.text, kind);
}

}  // namespace runtime
