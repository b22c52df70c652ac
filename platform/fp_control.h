#pragma once

#include <cstdint>

// The floating-point unit: its control word, the trapping of exceptions and the delivery of
// processor exceptions to the program's exception filter.
namespace platform {

// The code of a processor exception, numbered as Windows numbers it. The POSIX layer delivers
// its floating-point signals under the same codes.
using ExceptionCode = uint32_t;

inline constexpr ExceptionCode FLOAT_DENORMAL_OPERAND = 0xC000008D;
inline constexpr ExceptionCode FLOAT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr ExceptionCode FLOAT_INEXACT_RESULT = 0xC000008F;
inline constexpr ExceptionCode FLOAT_INVALID_OPERATION = 0xC0000090;
inline constexpr ExceptionCode FLOAT_OVERFLOW = 0xC0000091;
inline constexpr ExceptionCode FLOAT_STACK_CHECK = 0xC0000092;
inline constexpr ExceptionCode FLOAT_UNDERFLOW = 0xC0000093;

// What the exception filter decides.
enum class ExceptionDecision {
  // Go on where the exception happened, with the floating-point exceptions masked.
  CONTINUE_EXECUTION,
  // Leave it to the platform: Windows' unhandled-exception processing, which ends the process
  // with the exception code as its status; on POSIX the signal's default action.
  PLATFORM_DEFAULT,
};

using ExceptionFilter = ExceptionDecision (*)(ExceptionCode code);

// Sends every processor exception that nothing else handles to `filter`, for the rest of the
// run: the filter of the frame around the whole program.
void open_exception_frame(ExceptionFilter filter);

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

// Unmasks invalid operation, division by zero and overflow for the SSE arithmetic, where the
// build and the platform allow it and the exceptions reach the frame opened before; otherwise
// overflow is found by `check_fp_result`.
void enable_fp_trapping();

// An infinite result takes the path a trapped overflow takes: where trapping is not active,
// or not honoured, the overflow is found by its value, at the same moment.
void check_fp_result(float result);

}  // namespace platform
