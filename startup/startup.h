#pragma once

namespace startup {

// The process entry: classifies the standard descriptors, sets up the floating-point unit,
// the console and its exit-time close, and runs the dialog. A lone "--help" or "--version" is
// answered instead, before any of that. Never returns.
[[noreturn]] void start_program(int argument_count, char** arguments, char** environment);

// Traps invalid operation, division by zero and overflow (control word mask pattern 0xF2)
// and installs the trap handler.
void enable_fp_traps();

namespace detail {
// Sets the precision control to a 53-bit significand and clears the exception flags.
void set_double_precision();
}  // namespace detail

}  // namespace startup
