#include "runtime/termination.h"

#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/error_report.h"

namespace runtime {

static constexpr std::string_view LINE_END = "\r\n";
static constexpr std::string_view STOP_MESSAGE = "Stop - Program terminated.\r\n";
static constexpr size_t EXIT_HANDLER_CAPACITY = 8;

static std::array<ExitHandler, EXIT_HANDLER_CAPACITY> exit_handlers{};
static size_t exit_handler_count = 0;
static bool exit_under_way = false;
static int32_t exit_status = 0;
static bool close_guard = false;
static void (*unit_closer)() = nullptr;

// Writes the CR LF a console line still owes; a failure is reported as a record's would be.
static void end_pending_output_line() {
  const listio::UnitRecord& output = listio::console_units.output_record();
  if (output.pending_line_end) {
    check_console_output(console_write(platform::STANDARD_OUTPUT, LINE_END));
  }
}

void stop_program(int32_t text_length, const char* text) {
  end_pending_output_line();
  if (text != nullptr) {
    const size_t length = text_length > 0 ? static_cast<size_t>(text_length) : 0;
    // The text, CR LF and a terminating zero; the text is written up to its first zero byte.
    char* buffer = new (std::nothrow) char[length + LINE_END.size() + 1];
    if (buffer == nullptr) {
      raise_run_time_error(ErrorCode::HEAP_SPACE_EXCEEDED, StatementKind::NONE);
    }
    std::memcpy(buffer, text, length);
    std::memcpy(buffer + length, LINE_END.data(), LINE_END.size());
    buffer[length + LINE_END.size()] = '\0';
    const platform::WriteResult result =
        console_write(platform::STANDARD_OUTPUT, std::string_view(buffer, std::strlen(buffer)));
    delete[] buffer;
    check_console_output(result);
  } else {
    check_console_output(console_write(platform::STANDARD_OUTPUT, STOP_MESSAGE));
  }
  exit_program(0);
}

void exit_program(int32_t status) {
  if (!exit_under_way) {
    exit_under_way = true;
    exit_status = status;
  }
  while (exit_handler_count > 0) {
    const ExitHandler handler = exit_handlers[--exit_handler_count];
    if (handler != nullptr) {
      handler();
    }
  }
  platform::end_process(exit_status);
}

void quick_exit_program(int32_t status) {
  platform::end_process(status);
}

bool register_exit_handler(ExitHandler handler) {
  if (exit_handler_count == exit_handlers.size()) {
    return false;
  }
  exit_handlers[exit_handler_count++] = handler;
  return true;
}

void close_units_at_exit() {
  if (close_guard) {
    return;
  }
  close_guard = true;
  try {
    if (unit_closer != nullptr) {
      unit_closer();
    }
  } catch (const detail::CloseInterrupted&) {
    // The report has been printed; the exit under way goes on with its own status, and the
    // rest of the close is skipped.
    return;
  }
  listio::ConsoleUnits& units = listio::console_units;
  if (!units.separate_output) {
    units.shared.descriptor = platform::STANDARD_OUTPUT;
  }
  try {
    end_pending_output_line();
  } catch (const detail::CloseInterrupted&) {
    // The last line end is lost: the report has been printed, and the program has failed.
    exit_status = 1;
  }
}

bool exit_close_running() {
  return close_guard;
}

namespace detail {

void set_unit_closer(void (*closer)()) {
  unit_closer = closer;
}

void reset_termination_state() {
  exit_handlers.fill(nullptr);
  exit_handler_count = 0;
  exit_under_way = false;
  exit_status = 0;
  close_guard = false;
  unit_closer = nullptr;
}

}  // namespace detail

}  // namespace runtime
