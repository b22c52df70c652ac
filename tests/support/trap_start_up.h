#pragma once

#include <memory>

#include "listio/console.h"
#include "platform/fp_control.h"
#include "platform/platform_services.h"
#include "startup/fp_traps.h"

namespace test_support {

// The floating-point and console start-up of the program, in the order start_program takes
// it, on the system services: the exception frame, double precision, the console I/O, then
// the traps. For a death test's child process only: the traps stay live until it ends.
inline void start_console_and_traps() {
  platform::open_exception_frame(startup::filter_exception);
  startup::set_double_precision();
  static std::unique_ptr<listio::Console> console;
  console = listio::init_io_library(platform::system_services());
  startup::enable_fp_traps();
  platform::clear_exception_flags();
}

}  // namespace test_support
