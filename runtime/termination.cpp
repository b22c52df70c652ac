/*
 * Ends the process and holds the state on which its ending depends. Normal stops, explicit exits
 * and error reports pass through exit_program, which empties the handler list before the platform
 * ends the process; quick_exit_program goes straight to that end. start_run_time has to come
 * before handlers are registered, because it discards the ones already listed.
 */
#include "runtime/termination.h"

#include <cstdlib>
#include <string_view>

#include "runtime/console_write.h"
#include "runtime/run_time_state.h"

namespace runtime {

static constexpr std::string_view STOP_MESSAGE = "Stop - Program terminated.\r\n";

RunTimeState run_time_state;

[[noreturn]] static void end_process(int32_t status) {
  run_time_state.services->exit_process(status);
  // An implementation that returned from its process end leaves nothing sound to go on with.
  std::abort();
}

void start_run_time(platform::PlatformServices& services) {
  run_time_state = RunTimeState{};
  run_time_state.services = &services;
}

void stop_program(bool line_owed) {
  platform::PlatformServices& services = *run_time_state.services;
  if (line_owed) {
    check_console_output(console_write(services, platform::STANDARD_OUTPUT, LINE_END));
  }
  check_console_output(console_write(services, platform::STANDARD_OUTPUT, STOP_MESSAGE));
  exit_program(0);
}

void exit_program(int32_t status) {
  RunTimeState& state = run_time_state;
  if (!state.exit_under_way) {
    state.exit_under_way = true;
    state.exit_status = status;
  }
  while (state.exit_handler_count > 0) {
    // The count drops before the call, so a handler that calls exit_program again goes on with the
    // entries below its own instead of starting itself once more.
    const ExitHandlerEntry entry = state.exit_handlers[--state.exit_handler_count];
    if (entry.handler != nullptr) {
      entry.handler(entry.context);
    }
  }
  end_process(state.exit_status);
}

void exit_after_report() {
  // exit_program keeps the first status it was given, so during an exit the 1 passed below would
  // be ignored.
  if (run_time_state.exit_under_way) {
    run_time_state.exit_status = 1;
  }
  exit_program(1);
}

void quick_exit_program(int32_t status) {
  end_process(status);
}

bool register_exit_handler(ExitHandler handler, void* context) {
  RunTimeState& state = run_time_state;
  if (state.exit_handler_count == state.exit_handlers.size()) {
    return false;
  }
  state.exit_handlers[state.exit_handler_count++] = ExitHandlerEntry{handler, context};
  return true;
}

}  // namespace runtime
