#include "listio/console.h"

#include <new>
#include <string_view>

#include "runtime/console_write.h"
#include "runtime/error_report.h"
#include "runtime/termination.h"

namespace listio {

Console::Console(platform::PlatformServices& console_services) : services(console_services) {
  const platform::DeviceKind input = services.classify(platform::STANDARD_INPUT);
  const platform::DeviceKind output = services.classify(platform::STANDARD_OUTPUT);
  input_is_character_device = input == platform::DeviceKind::CHARACTER;
  input_is_pipe = input == platform::DeviceKind::PIPE;
  separate_output = !(input_is_character_device && output == platform::DeviceKind::CHARACTER);
  shared.descriptor = platform::STANDARD_INPUT;
  standard_output.descriptor = platform::STANDARD_OUTPUT;
}

static void close_console_at_exit(void* console) {
  close_units_at_exit(*static_cast<Console*>(console));
}

std::unique_ptr<Console> init_io_library(platform::PlatformServices& services) {
  runtime::start_run_time(services);
  std::unique_ptr<Console> console(new (std::nothrow) Console(services));
  if (console == nullptr) {
    runtime::raise_run_time_error(runtime::ErrorCode::HEAP_SPACE_EXCEEDED,
                                  runtime::StatementKind::NONE);
  }
  // Both console records are named alike, and every statement of the program is on one of
  // them: the unit a report names is the same for all.
  runtime::set_current_unit(CONSOLE_UNIT_NAME);
  runtime::register_exit_handler(close_console_at_exit, console.get());
  return console;
}

void close_units_at_exit(Console& console) {
  if (!console.separate_output) {
    console.shared.descriptor = platform::STANDARD_OUTPUT;
  }
  if (console.output_record().pending_line_end) {
    // A failure is reported as a record's would be.
    runtime::check_console_output(
        runtime::console_write(console.services, platform::STANDARD_OUTPUT, runtime::LINE_END));
  }
}

}  // namespace listio
