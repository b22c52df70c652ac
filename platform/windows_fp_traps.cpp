#include <windows.h>

#include <array>
#include <cstdint>

#include "platform/exception_delivery.h"
#include "platform/fp_control.h"

// Processor exceptions on Windows. The program's filter is a vectored exception handler, so it
// sees an exception on the thread that raised it before any frame does. A frame cannot serve:
// the C runtime's own frame around main resumes execution after some codes (an x87 stack
// check among them) before the process's unhandled-exception filter would see them. An
// exception the filter leaves to the platform goes on through the frames (a C++ throw to its
// catch) and, when nothing handles it, to UnhandledExceptionFilter: the process then ends with
// the exception code as its status, and the program's exit handlers do not run.
namespace platform {

// The x87 status word: the six exception flags, the stack fault and the summary bit.
static constexpr WORD X87_EXCEPTION_FLAGS = 0x00FF;

// The exception flags of the SSE control and status register, in the order the processor
// ranks them, with the code of each exception.
struct MxcsrException {
  DWORD flag;
  ExceptionCode code;
};
static constexpr std::array<MxcsrException, 6> MXCSR_EXCEPTIONS = {{
    {0x01, FLOAT_INVALID_OPERATION},
    {0x02, FLOAT_DENORMAL_OPERAND},
    {0x04, FLOAT_DIVIDE_BY_ZERO},
    {0x08, FLOAT_OVERFLOW},
    {0x10, FLOAT_UNDERFLOW},
    {0x20, FLOAT_INEXACT_RESULT},
}};
// Each mask bit of the register sits this far above its flag.
static constexpr int MXCSR_MASK_SHIFT = 7;

// The code of the exception. Windows may report a trap of the SSE unit under one code that
// stands for several exceptions; the first unmasked flag raised in the saved register names
// the one that trapped, so that the filter always sees one of the seven floating-point codes.
static ExceptionCode exception_code_of(const EXCEPTION_POINTERS& information) {
  const ExceptionCode code = information.ExceptionRecord->ExceptionCode;
  if (code != STATUS_FLOAT_MULTIPLE_FAULTS && code != STATUS_FLOAT_MULTIPLE_TRAPS) {
    return code;
  }
  const DWORD mxcsr = information.ContextRecord->MxCsr;
  const DWORD trapped = mxcsr & ~(mxcsr >> MXCSR_MASK_SHIFT);
  for (const MxcsrException& exception : MXCSR_EXCEPTIONS) {
    if ((trapped & exception.flag) != 0) {
      return exception.code;
    }
  }
  return code;
}

static LONG WINAPI on_exception(EXCEPTION_POINTERS* information) {
  const ExceptionCode code = exception_code_of(*information);
  if (detail::dispatch_exception(code) == ExceptionDecision::PLATFORM_DEFAULT) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // Execution goes on where the exception happened: the trapping instruction runs again with
  // the SSE exceptions masked and no exception pending, in either unit.
  CONTEXT* context = information->ContextRecord;
  const DWORD mxcsr =
      (context->MxCsr | detail::MXCSR_EXCEPTION_MASKS) & ~detail::MXCSR_EXCEPTION_FLAGS;
  context->MxCsr = mxcsr;
  context->FltSave.MxCsr = mxcsr;
  context->FltSave.StatusWord =
      static_cast<WORD>(context->FltSave.StatusWord & ~X87_EXCEPTION_FLAGS);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Set once the filter receives the processor's exceptions.
static bool exceptions_delivered = false;

namespace detail {

void deliver_exceptions() {
  constexpr ULONG CALL_FIRST = 1;
  if (!exceptions_delivered) {
    exceptions_delivered = ::AddVectoredExceptionHandler(CALL_FIRST, on_exception) != nullptr;
  }
}

}  // namespace detail

void enable_fp_trapping() {
#if !defined(DOLLAR_EURO_FP_FALLBACK)
  // An exception that the filter would not see ends the process: without the handler the
  // exceptions stay masked, and check_fp_result finds an overflowing product by its value.
  if (!exceptions_delivered) {
    return;
  }
  uint32_t mxcsr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~detail::MXCSR_TRAPPED_MASKS;
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
}

}  // namespace platform
