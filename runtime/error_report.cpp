#include "runtime/error_report.h"

#include <array>

#include "runtime/termination.h"

namespace runtime {

static constexpr std::string_view LINE_END = "\r\n";
static constexpr std::string_view REPORT_HEAD = "run-time error ";

static const listio::UnitRecord* current_unit = nullptr;
static std::string_view report_unit_name = listio::CONSOLE_UNIT_NAME;

void set_current_unit(const listio::UnitRecord& unit) {
  current_unit = &unit;
}

platform::WriteResult console_write(int32_t descriptor, std::string_view bytes) {
  return console_write(descriptor, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<int32_t>(bytes.size()));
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
    report.append(report_unit_name);
    report.append(message.empty() ? ")\r\n" : ")\r\n- ");
  }
  report.append(message);
  report.append(LINE_END);
  console_write(platform::STANDARD_ERROR, report.text());
  if (!exit_close_running()) {
    exit_program(1);
  }
}

void check_console_output(const platform::WriteResult& result) {
  if (result.error != platform::WriteError::DEVICE_FULL &&
      result.error != platform::WriteError::ACCESS_DENIED) {
    return;
  }
  listio::console_units.output_failed = true;
  raise_run_time_error(result.error == platform::WriteError::DEVICE_FULL
                           ? ErrorCode::NO_SPACE_LEFT
                           : ErrorCode::FILE_READ_ONLY,
                       StatementKind::WRITE);
}

void raise_run_time_error(ErrorCode code, StatementKind kind) {
  if (has_unit_part(kind)) {
    report_unit_name = current_unit != nullptr ? current_unit->name : listio::CONSOLE_UNIT_NAME;
  }
  const MessageRow& row = find_message(code);
  const int32_t number = ERROR_NUMBER_BASE + row.offset;
  report_run_time_error(number, row.text, kind);
  // Only inside the exit-time close does the report return: the statement's result goes back
  // to the close's recovery point.
  throw detail::CloseInterrupted{code == ErrorCode::END_OF_FILE ? -1 : number};
}

}  // namespace runtime
