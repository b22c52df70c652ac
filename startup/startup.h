#pragma once

namespace startup {

// The process entry: classifies the standard descriptors, sets up the floating-point unit,
// the console and its exit-time close, and runs the dialog. A lone "--help" or "--version" is
// answered instead, before any of that. Never returns.
[[noreturn]] void start_program(int argument_count, char** arguments, char** environment);

}  // namespace startup
