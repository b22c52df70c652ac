#pragma once

namespace startup {

// The process entry: classifies the standard descriptors, sets up the floating-point unit,
// the console records and the exit handler, and runs the dialog. A lone "--help" or
// "--version" is answered instead, before any of that. Never returns.
[[noreturn]] void start_program(int argument_count, char** arguments, char** environment);

// Makes the console records for the classification of descriptors 0 and 1, enables the
// floating-point traps and registers the exit-time close.
void init_io_library();

}  // namespace startup
