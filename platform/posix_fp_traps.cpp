#include <csignal>
#include <cstdint>

#include "platform/exception_delivery.h"
#include "platform/fp_control.h"

#if defined(__x86_64__)
#include <ucontext.h>
#endif

#if defined(__GLIBC__)
#include <cfenv>
#endif

// Floating-point traps on POSIX: a trapped exception arrives as SIGFPE, whose sub-code names
// it; the handler hands it to the exception frame under the Windows code of the same exception.
namespace platform {

static constexpr uint16_t X87_STACK_FAULT = 0x0040;
// Not a floating-point exception: integer division, a signal sent by another process.
static constexpr ExceptionCode NOT_FLOATING_POINT = 0;

// The exception a SIGFPE sub-code stands for. An invalid operation on the x87 register stack
// sets the stack-fault flag in the saved status word: that is a stack check.
static ExceptionCode exception_code_of(int sub_code, const void* context) {
  switch (sub_code) {
    case FPE_FLTDIV:
      return FLOAT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF:
      return FLOAT_OVERFLOW;
    case FPE_FLTUND:
      return FLOAT_UNDERFLOW;
    case FPE_FLTRES:
      return FLOAT_INEXACT_RESULT;
    case FPE_FLTINV:
      break;
    default:
      return NOT_FLOATING_POINT;
  }
#if defined(__x86_64__)
  const auto* user_context = static_cast<const ucontext_t*>(context);
  if (user_context->uc_mcontext.fpregs != nullptr &&
      (user_context->uc_mcontext.fpregs->swd & X87_STACK_FAULT) != 0) {
    return FLOAT_STACK_CHECK;
  }
#else
  (void)context;
#endif
  return FLOAT_INVALID_OPERATION;
}

// Set when SIGFPE reaches on_fp_signal: the signal is not blocked and its handler installed.
static bool trap_signal_installed = false;

static bool install_trap_signal();

static void on_fp_signal(int signal_number, siginfo_t* info, void* context) {
  const ExceptionCode code = exception_code_of(info->si_code, context);
  if (code == NOT_FLOATING_POINT ||
      detail::dispatch_exception(code) == ExceptionDecision::PLATFORM_DEFAULT) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  // The interrupted instruction runs again with every exception masked and the flags
  // cleared, and later traps find the handler in place again.
#if defined(__x86_64__)
  auto* user_context = static_cast<ucontext_t*>(context);
  if (user_context->uc_mcontext.fpregs != nullptr) {
    user_context->uc_mcontext.fpregs->mxcsr |= detail::MXCSR_EXCEPTION_MASKS;
    user_context->uc_mcontext.fpregs->mxcsr &= ~detail::MXCSR_EXCEPTION_FLAGS;
  }
#endif
  install_trap_signal();
}

static bool install_trap_signal() {
  struct sigaction action {};
  action.sa_sigaction = on_fp_signal;
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  return sigaction(SIGFPE, &action, nullptr) == 0;
}

namespace detail {

void deliver_exceptions() {
  // A trap while SIGFPE is blocked ends the process by the signal, and a parent may have
  // left it blocked: the mask is inherited across exec.
  sigset_t floating_point;
  sigemptyset(&floating_point);
  sigaddset(&floating_point, SIGFPE);
  trap_signal_installed =
      sigprocmask(SIG_UNBLOCK, &floating_point, nullptr) == 0 && install_trap_signal();
}

}  // namespace detail

void enable_fp_trapping() {
#if !defined(DOLLAR_EURO_FP_FALLBACK) && defined(__GLIBC__)
  // A trap that no handler would receive ends the process by the signal. Without the handler
  // (a sandbox may deny it) the exceptions stay masked, and check_fp_result finds an
  // overflowing product by its value, as it does where feenableexcept fails.
  if (trap_signal_installed) {
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  }
#endif
}

}  // namespace platform
