#pragma once

#include "platform/fp_control.h"

// What the shared floating-point code and the layer of each operating system tell each other
// about the exception frame. Only platform/ includes this.
namespace platform::detail {

// Makes the operating system hand processor exceptions to `dispatch_exception`; implemented
// by the layer of each operating system. False when it cannot (a sandbox may deny the signal
// handler): an unmasked exception would then end the process unreported.
bool deliver_exceptions();

// Hands `code` to the filter of the open frame; PLATFORM_DEFAULT when no frame is open.
ExceptionDecision dispatch_exception(ExceptionCode code);

// The exception masks and flags of the SSE control and status register.
inline constexpr uint32_t MXCSR_EXCEPTION_MASKS = 0x1F80;
inline constexpr uint32_t MXCSR_EXCEPTION_FLAGS = 0x003F;
// Invalid operation, division by zero and overflow, unmasked.
inline constexpr uint32_t MXCSR_TRAPPED_MASKS = 0x0080 | 0x0200 | 0x0400;

}  // namespace platform::detail
