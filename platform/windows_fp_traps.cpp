#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>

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

// The floating-point state that a context saves: the SSE register and the x87 words. A 64-bit
// context holds the register and the FXSAVE image of both units. A 32-bit one holds the x87
// state of FNSAVE, with which the trapping unit, the x87, goes on, and the FXSAVE image as
// well when it carries the extended registers.
#if defined(__x86_64__)
static DWORD saved_mxcsr(const CONTEXT& context) {
  return context.MxCsr;
}

static void mask_saved_exceptions(CONTEXT& context) {
  const DWORD mxcsr =
      (context.MxCsr | detail::MXCSR_EXCEPTION_MASKS) & ~detail::MXCSR_EXCEPTION_FLAGS;
  context.MxCsr = mxcsr;
  context.FltSave.MxCsr = mxcsr;
  context.FltSave.StatusWord = static_cast<WORD>(context.FltSave.StatusWord & ~X87_EXCEPTION_FLAGS);
}
#else
// The x87 exception masks of the control word.
static constexpr WORD X87_EXCEPTION_MASKS = 0x003F;
// Where the FXSAVE image keeps the x87 control and status words and the SSE register.
static constexpr size_t FXSAVE_CONTROL_WORD = 0;
static constexpr size_t FXSAVE_STATUS_WORD = 2;
static constexpr size_t FXSAVE_MXCSR = 24;

static bool has_fxsave_image(const CONTEXT& context) {
  return (context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS;
}

template <typename Value>
static Value fxsave_field(const CONTEXT& context, size_t offset) {
  Value value = 0;
  std::memcpy(&value, context.ExtendedRegisters + offset, sizeof value);
  return value;
}

template <typename Value>
static void set_fxsave_field(CONTEXT& context, size_t offset, Value value) {
  std::memcpy(context.ExtendedRegisters + offset, &value, sizeof value);
}

static DWORD saved_mxcsr(const CONTEXT& context) {
  return has_fxsave_image(context) ? fxsave_field<DWORD>(context, FXSAVE_MXCSR) : 0;
}

static void mask_saved_exceptions(CONTEXT& context) {
  context.FloatSave.ControlWord |= X87_EXCEPTION_MASKS;
  context.FloatSave.StatusWord &= ~DWORD{X87_EXCEPTION_FLAGS};
  if (has_fxsave_image(context)) {
    const auto control = fxsave_field<WORD>(context, FXSAVE_CONTROL_WORD);
    const auto status = fxsave_field<WORD>(context, FXSAVE_STATUS_WORD);
    const auto mxcsr = fxsave_field<DWORD>(context, FXSAVE_MXCSR);
    set_fxsave_field(context, FXSAVE_CONTROL_WORD,
                     static_cast<WORD>(control | X87_EXCEPTION_MASKS));
    set_fxsave_field(context, FXSAVE_STATUS_WORD, static_cast<WORD>(status & ~X87_EXCEPTION_FLAGS));
    set_fxsave_field(context, FXSAVE_MXCSR,
                     (mxcsr | detail::MXCSR_EXCEPTION_MASKS) & ~detail::MXCSR_EXCEPTION_FLAGS);
  }
}
#endif

// The code of the exception. Windows may report a trap of the SSE unit under one code that
// stands for several exceptions; the first unmasked flag raised in the saved register names
// the one that trapped, so that the filter always sees one of the seven floating-point codes.
static ExceptionCode exception_code_of(const EXCEPTION_POINTERS& information) {
  const ExceptionCode code = information.ExceptionRecord->ExceptionCode;
  if (code != STATUS_FLOAT_MULTIPLE_FAULTS && code != STATUS_FLOAT_MULTIPLE_TRAPS) {
    return code;
  }
  const DWORD mxcsr = saved_mxcsr(*information.ContextRecord);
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
  // the exceptions of the arithmetic's unit masked and no exception pending, in either unit.
  mask_saved_exceptions(*information->ContextRecord);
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

// The arithmetic of a 32-bit program runs on the x87 unit, whose control word start-up sets:
// the SSE unit, which a processor may lack there, is left alone.
void enable_fp_trapping() {
#if !defined(DOLLAR_EURO_FP_FALLBACK) && defined(__x86_64__)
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
