#pragma once

#include <cstdint>

namespace runtime {

using ExitHandler = void (*)();

// Ends the program normally: ends a pending console output line, writes the stop text followed
// by CR LF, or "Stop - Program terminated." when `text` is null, and exits with status 0. A
// write to standard output that fails as a record's would is reported, and the status is 1.
[[noreturn]] void stop_program(int32_t text_length, const char* text);

// Runs the exit handlers, most recently registered first, and ends the process with `status`.
// Called again while an exit is under way, it finishes the remaining handlers and the process
// still ends with the status of the first call.
[[noreturn]] void exit_program(int32_t status);

// Ends the process with `status` at once, without running the exit handlers.
[[noreturn]] void quick_exit_program(int32_t status);

// Appends `handler` to the exit handler list. Returns false when the list is full.
bool register_exit_handler(ExitHandler handler);

// The exit handler of the console I/O: ends a pending console output line. Runs once; a
// run-time error raised while it runs is reported and does not start a second exit. When
// that line end cannot be written for a full device or denied access, the exit status is 1.
void close_units_at_exit();

// True from the moment the exit-time close begins: reports then return instead of exiting.
bool exit_close_running();

namespace detail {

// Thrown by a raise inside the exit-time close; carries the failed statement's result (the
// error number, or -1 for the end of the input) back to the close's recovery point.
struct CloseInterrupted {
  int32_t result;
};

// Closes the units an open operation connected. The console program connects none; tests use
// it to raise inside the exit-time close.
void set_unit_closer(void (*closer)());

// Forgets registered handlers, the guard and any exit under way.
void reset_termination_state();

}  // namespace detail

}  // namespace runtime
