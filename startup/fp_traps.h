#pragma once

#include <cstdint>

#include "platform/fp_control.h"

namespace startup {

// The kind of a trapped floating-point exception; the report number is 6100 + (kind - 128).
enum class FpTrapKind : int32_t {
  INVALID = 129,
  DENORMAL = 130,
  DIVIDE_BY_ZERO = 131,
  OVERFLOW = 132,
  UNDERFLOW = 133,
  INEXACT = 134,
  STACK_CHECK = 138,
};

// Receives every trapped floating-point exception and hands its kind to fp_trap_handler.
void filter_exception(platform::FpException exception);

// Reports the trap; returns only while the exit-time close runs.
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
