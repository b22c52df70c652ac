#include "startup/startup.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "dialog/dialog.h"
#include "listio/console.h"
#include "platform/fp_control.h"
#include "platform/platform_services.h"
#include "runtime/termination.h"
#include "startup/command_line.h"
#include "startup/fp_traps.h"

namespace startup {

static constexpr int32_t MISSING_PROCESS_BLOCK_STATUS = -1;

void start_program(int argument_count, char** arguments, char** environment) {
  // Before any write, the text of --help and --version included.
  platform::prepare_process();
  platform::open_exception_frame(filter_exception);
  platform::PlatformServices& services = platform::system_services();
  const std::string_view requested = requested_text(argument_count, arguments);
  if (!requested.empty()) {
    write_requested_text(services, requested);
  }
  for (int32_t descriptor :
       {platform::STANDARD_INPUT, platform::STANDARD_OUTPUT, platform::STANDARD_ERROR}) {
    services.classify(descriptor);
  }
  if (!platform::collect_process_blocks(arguments, environment)) {
    runtime::quick_exit_program(MISSING_PROCESS_BLOCK_STATUS);
  }
  set_double_precision();
  const std::unique_ptr<listio::Console> console = listio::init_io_library(services);
  enable_fp_traps();
  platform::clear_exception_flags();
  // In static storage: its address is then a constant, and the compiler reaches the state of
  // the statements without a pointer.
  static dialog::Dialog dialog(*console, check_fp_result);
  dialog.dialog_main();
}

}  // namespace startup
