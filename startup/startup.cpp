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

static constexpr uint16_t PRECISION_CONTROL = 0x0300;
static constexpr uint16_t DOUBLE_PRECISION = 0x0200;
static constexpr uint16_t EXCEPTION_MASK_FIELD = 0x003F;
static constexpr uint16_t RESERVED_BITS = 0x00C0;
// Denormal operand, underflow and inexact stay masked, with the reserved bits 6 and 7.
static constexpr uint16_t TRAP_MASK_PATTERN = 0x00F2;
static constexpr int32_t MISSING_PROCESS_BLOCK_STATUS = -1;

namespace detail {

void set_double_precision() {
  const uint16_t word = platform::control_word();
  platform::set_control_word(static_cast<uint16_t>((word & ~PRECISION_CONTROL) | DOUBLE_PRECISION));
  platform::clear_exception_flags();
}

}  // namespace detail

void enable_fp_traps() {
  const uint16_t word = platform::control_word();
  const auto trapping =
      static_cast<uint16_t>((word & ~(EXCEPTION_MASK_FIELD | RESERVED_BITS)) | TRAP_MASK_PATTERN);
  platform::enable_fp_trapping(filter_exception);
  platform::set_control_word(trapping);
}

void start_program(int argument_count, char** arguments, char** environment) {
  platform::PlatformServices& services = platform::system_services();
  const std::string_view requested = requested_text(argument_count, arguments);
  if (!requested.empty()) {
    write_requested_text(services, requested);
  }
  platform::prepare_process();
  for (int32_t descriptor :
       {platform::STANDARD_INPUT, platform::STANDARD_OUTPUT, platform::STANDARD_ERROR}) {
    services.classify(descriptor);
  }
  if (arguments == nullptr || environment == nullptr) {
    runtime::quick_exit_program(MISSING_PROCESS_BLOCK_STATUS);
  }
  detail::set_double_precision();
  const std::unique_ptr<listio::Console> console = listio::init_io_library(services);
  enable_fp_traps();
  platform::clear_exception_flags();
  // In static storage: its address is then a constant, and the compiler reaches the state of
  // the statements without a pointer.
  static dialog::Dialog dialog(*console, check_fp_result);
  dialog.dialog_main();
}

}  // namespace startup
