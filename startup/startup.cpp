#include "startup/startup.h"

#include <cstdint>

#include "dialog/dialog.h"
#include "listio/unit_record.h"
#include "platform/fp_control.h"
#include "platform/platform_services.h"
#include "runtime/termination.h"
#include "startup/command_line.h"
#include "startup/fp_traps.h"

namespace startup {

static constexpr int32_t MISSING_PROCESS_BLOCK_STATUS = -1;

static bool is_character_device(int32_t descriptor) {
  return platform::services().classify(descriptor) == platform::DeviceKind::CHARACTER;
}

void init_io_library() {
  const bool input_terminal = is_character_device(platform::STANDARD_INPUT);
  const bool output_terminal = is_character_device(platform::STANDARD_OUTPUT);
  const bool input_pipe =
      platform::services().classify(platform::STANDARD_INPUT) == platform::DeviceKind::PIPE;
  enable_fp_traps();
  listio::console_units = listio::make_console_units(input_terminal, output_terminal, input_pipe);
  platform::clear_exception_flags();
  runtime::register_exit_handler(runtime::close_units_at_exit);
}

void start_program(int argument_count, char** arguments, char** environment) {
  platform::open_exception_frame(filter_exception);
  const std::string_view requested = requested_text(argument_count, arguments);
  if (!requested.empty()) {
    write_requested_text(requested);
  }
  platform::prepare_process();
  for (int32_t descriptor :
       {platform::STANDARD_INPUT, platform::STANDARD_OUTPUT, platform::STANDARD_ERROR}) {
    platform::services().classify(descriptor);
  }
  if (!platform::collect_process_blocks(arguments, environment)) {
    runtime::quick_exit_program(MISSING_PROCESS_BLOCK_STATUS);
  }
  set_double_precision();
  init_io_library();
  dialog::dialog_main();
}

}  // namespace startup
