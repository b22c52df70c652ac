#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform_services.h"
#include "runtime/termination.h"

namespace runtime {

inline constexpr size_t EXIT_HANDLER_CAPACITY = 8;

// A registered exit handler and the context it is called with.
struct ExitHandlerEntry {
  ExitHandler handler = nullptr;
  void* context = nullptr;
};

// The run-time's process-wide state. It cannot be handed down like the console: a failure is
// raised from any layer, and from the floating-point trap handler, with no path back to
// start-up, and the exit handlers run while the process ends. start_run_time makes it afresh;
// only the files of runtime/ read or write it.
struct RunTimeState {
  // Where reports go and what ends the process.
  platform::PlatformServices* services = &platform::system_services();
  // The name of the unit of the statement under way, shown by READ, WRITE and CLOSE reports.
  std::string_view unit_name;
  // Registered handlers, run by exit_program last-registered first.
  std::array<ExitHandlerEntry, EXIT_HANDLER_CAPACITY> exit_handlers{};
  size_t exit_handler_count = 0;
  // Set by the first exit_program call, whose status the process ends with unless a report
  // follows while it exits.
  bool exit_under_way = false;
  int32_t exit_status = 0;
  // A failed write to standard output has been reported: nothing more is written there.
  bool output_failed = false;
};

extern RunTimeState run_time_state;

}  // namespace runtime
