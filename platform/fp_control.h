#pragma once

#include <cstdint>

// The floating-point unit: its control word and the delivery of trapped exceptions.
namespace platform {

// A trapped floating-point exception as the processor reports it.
enum class FpException {
  INVALID,
  DENORMAL,
  DIVIDE_BY_ZERO,
  OVERFLOW,
  UNDERFLOW,
  INEXACT,
  STACK_CHECK
};

// Receives a trapped exception. When it returns, the interrupted program goes on with the
// exceptions masked.
using FpExceptionHandler = void (*)(FpException);

// The control word as the program last set it: exception masks in bits 0 to 5, precision
// control in bits 8 and 9. On x86 the hardware does not keep bit 7, so a read of the hardware
// word can differ from this one.
uint16_t control_word();

// Sets the control word (and the hardware word where there is one).
void set_control_word(uint16_t word);

// Clears every exception flag of the floating-point status.
void clear_exception_flags();

// The control word as the hardware holds it (0x037F where there is no x87 unit).
uint16_t hardware_control_word();

// The SSE control and status register (0 where there is none).
uint32_t hardware_mxcsr();

// Traps invalid operation, division by zero and overflow and delivers each trap to `handler`.
// Returns false where trapping cannot be enabled; overflow is then found by `check_fp_result`.
bool enable_fp_trapping(FpExceptionHandler handler);

// True once the three exceptions trap in hardware.
bool fp_trapping_active();

// An infinite result takes the path a trapped overflow takes: where trapping is not active,
// or not honoured, the overflow is found by its value, at the same moment.
void check_fp_result(float result);

}  // namespace platform
