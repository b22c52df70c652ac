#pragma once

namespace dialog {

// The converter: writes the banner and an empty line, then performs conversion steps until an
// invalid answer stops the program or a run-time error ends it. Never returns.
[[noreturn]] void dialog_main();

// One step: asks for the direction (d or e) and the amount, and prints the amount with its
// converted value. Any other answer prints "Invalid input" and stops the program.
void convert_once();

namespace detail {
// Puts the dialog's answer and amounts back to their initial values (for tests).
void reset_dialog_state();
}  // namespace detail

}  // namespace dialog
