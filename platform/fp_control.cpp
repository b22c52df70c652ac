#include "platform/fp_control.h"

#include <cfenv>
#include <cmath>
#include <csignal>

#if defined(__x86_64__) || defined(__i386__)
#include <ucontext.h>
#define DOLLAR_EURO_X87 1
#endif

namespace platform {

// The power-up control word: every exception masked, 64-bit precision, round to nearest.
static constexpr uint16_t INITIAL_CONTROL_WORD = 0x037F;
static constexpr uint16_t X87_STACK_FAULT = 0x0040;
static constexpr uint32_t MXCSR_EXCEPTION_MASKS = 0x1F80;
static constexpr uint32_t MXCSR_EXCEPTION_FLAGS = 0x003F;

static uint16_t shadow_control_word = INITIAL_CONTROL_WORD;
static FpExceptionHandler trap_handler = nullptr;
static bool trapping_active = false;

#if DOLLAR_EURO_X87
static uint16_t store_x87_control_word() {
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

static void load_x87_control_word(uint16_t word) {
  __asm__ volatile("fldcw %0" : : "m"(word));
}

static uint32_t store_mxcsr() {
  uint32_t value = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(value));
  return value;
}
#endif

uint16_t control_word() {
#if DOLLAR_EURO_X87
  static bool read_once = false;
  if (!read_once) {
    shadow_control_word = store_x87_control_word();
    read_once = true;
  }
#endif
  return shadow_control_word;
}

void set_control_word(uint16_t word) {
  shadow_control_word = word;
#if DOLLAR_EURO_X87
  load_x87_control_word(word);
#endif
}

void clear_exception_flags() {
  std::feclearexcept(FE_ALL_EXCEPT);
}

uint16_t hardware_control_word() {
#if DOLLAR_EURO_X87
  return store_x87_control_word();
#else
  return INITIAL_CONTROL_WORD;
#endif
}

uint32_t hardware_mxcsr() {
#if DOLLAR_EURO_X87
  return store_mxcsr();
#else
  return 0;
#endif
}

static FpException exception_of(int code, const void* context) {
  switch (code) {
    case FPE_FLTDIV:
      return FpException::DIVIDE_BY_ZERO;
    case FPE_FLTOVF:
      return FpException::OVERFLOW;
    case FPE_FLTUND:
      return FpException::UNDERFLOW;
    case FPE_FLTRES:
      return FpException::INEXACT;
    default:
      break;
  }
#if DOLLAR_EURO_X87 && defined(__x86_64__)
  const auto* user_context = static_cast<const ucontext_t*>(context);
  if (user_context->uc_mcontext.fpregs != nullptr &&
      (user_context->uc_mcontext.fpregs->swd & X87_STACK_FAULT) != 0) {
    return FpException::STACK_CHECK;
  }
#else
  (void)context;
#endif
  return FpException::INVALID;
}

static void install_trap_signal();

static void on_fp_signal(int signal_number, siginfo_t* info, void* context) {
  const int code = info->si_code;
  const bool floating_point = code == FPE_FLTINV || code == FPE_FLTDIV || code == FPE_FLTOVF ||
                              code == FPE_FLTUND || code == FPE_FLTRES;
  if (!floating_point || trap_handler == nullptr) {
    // Integer division, a signal sent by another process: the default action ends us.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  trap_handler(exception_of(code, context));
  // The handler returned: the interrupted instruction runs again with every exception masked
  // and the flags cleared, and later traps find the handler in place again.
#if DOLLAR_EURO_X87 && defined(__x86_64__)
  auto* user_context = static_cast<ucontext_t*>(context);
  if (user_context->uc_mcontext.fpregs != nullptr) {
    user_context->uc_mcontext.fpregs->mxcsr |= MXCSR_EXCEPTION_MASKS;
    user_context->uc_mcontext.fpregs->mxcsr &= ~MXCSR_EXCEPTION_FLAGS;
  }
#endif
  trapping_active = false;
  install_trap_signal();
}

static void install_trap_signal() {
  struct sigaction action {};
  action.sa_sigaction = on_fp_signal;
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

bool enable_fp_trapping(FpExceptionHandler handler) {
  trap_handler = handler;
  install_trap_signal();
#if defined(DOLLAR_EURO_FP_FALLBACK) || !defined(__GLIBC__)
  trapping_active = false;
#else
  trapping_active = feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != -1;
#endif
  return trapping_active;
}

bool fp_trapping_active() {
  return trapping_active;
}

void check_fp_result(float result) {
  // With traps active an overflow never gets here; an emulator that ignores the trap masks
  // lets it through, and then this check takes the trap's path all the same.
  if (std::isinf(result) && trap_handler != nullptr) {
    trap_handler(FpException::OVERFLOW);
  }
}

}  // namespace platform
