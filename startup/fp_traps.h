#pragma once

#include <cstdint>

#include "platform/fp_control.h"

namespace startup {

// The kind of a trapped floating-point exception, handed to fp_trap_handler.
enum class FpTrapKind : int32_t {
  INVALID = 129,
  DENORMAL = 130,
  DIVIDE_BY_ZERO = 131,
  OVERFLOW = 132,
  UNDERFLOW = 133,
  INEXACT = 134,
  STACK_CHECK = 138,
};

// Sets the precision control to a 53-bit significand, the only field of the control word
// changed, and clears the exception flags.
void set_double_precision();

// Traps invalid operation, division by zero and overflow (control word mask pattern 0xF2)
// and installs fp_trap_handler.
void enable_fp_traps();

// The filter of the frame around the whole run. A floating-point exception, while the trap
// handler is installed, goes to the handler, uninstalled while it runs: a further trap during
// its report is left to the platform. Anything else is left to the platform too.
platform::ExceptionDecision filter_exception(platform::ExceptionCode code);

// Reports the trap, which ends the program with status 1; raised in an exit handler, the
// handlers still left run first.
void fp_trap_handler(FpTrapKind kind);

// The dialog's check of a converted amount: where no trap caught an overflowing product (the
// fallback build, or an emulator that ignores the trap masks), an infinite product takes the
// trap's path all the same, at the same moment.
inline void check_fp_result(float product) {
  platform::check_fp_result(product);
}

// Prints "run-time error M61nn: MATH" and "- floating-point error: <word>" and ends the program
// with status 1.
void report_fp_error(FpTrapKind kind);

}  // namespace startup
