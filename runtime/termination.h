#pragma once

#include <cstdint>

#include "platform/platform_services.h"

namespace runtime {

// An exit handler; it is called with the context it was registered with.
using ExitHandler = void (*)(void* context);

// Starts the run-time of a process afresh around `services`: reports and the process end go
// through them, the exit handler list is empty and no exit is under way. init_io_library calls
// it first; a test calls it again so that no handler of a finished test is left behind.
void start_run_time(platform::PlatformServices& services);

// Ends the program normally: writes CR LF when the console output line is still owed
// (`line_owed`), then "Stop - Program terminated." with its CR LF, and exits with status 0. A
// write to standard output that fails as a record's would is reported, and the status is 1.
[[noreturn]] void stop_program(bool line_owed);

// Runs the exit handlers, most recently registered first, and ends the process with `status`.
// Called again while an exit is under way (by a handler), it runs the handlers still left and
// the process ends with the status of the first call.
[[noreturn]] void exit_program(int32_t status);

// The end of the program after a run-time error report: exit_program with status 1. Raised
// while an exit is under way (a report from an exit handler), the exit goes on with the
// handlers still left and ends with status 1: the program has failed.
[[noreturn]] void exit_after_report();

// Ends the process with `status` at once, without running the exit handlers.
[[noreturn]] void quick_exit_program(int32_t status);

// Appends `handler`, to be called with `context`, to the exit handler list. Returns false when
// the list is full.
bool register_exit_handler(ExitHandler handler, void* context);

}  // namespace runtime
