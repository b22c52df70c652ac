#include "platform/fp_control.h"

#include <cfenv>
#include <cmath>

#include "platform/exception_delivery.h"

#if defined(__x86_64__) || defined(__i386__)
#define DOLLAR_EURO_X87 1
#endif

namespace platform {

// The power-up control word: every exception masked, 64-bit precision, round to nearest.
static constexpr uint16_t INITIAL_CONTROL_WORD = 0x037F;

static uint16_t shadow_control_word = INITIAL_CONTROL_WORD;
static ExceptionFilter frame_filter = nullptr;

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

void open_exception_frame(ExceptionFilter filter) {
  frame_filter = filter;
  detail::deliver_exceptions();
}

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

void check_fp_result(float result) {
#if defined(__i386__)
  // The x87 unit signals an unmasked exception of the store of a product at its next waiting
  // instruction: this one, so that the trap is taken here, before the value is used.
  __asm__ volatile("fwait");
#endif
  // With traps active an overflow never gets here; an emulator that ignores the trap masks
  // lets it through, and then this check takes the trap's path all the same.
  if (std::isinf(result)) {
    detail::dispatch_exception(FLOAT_OVERFLOW);
  }
}

namespace detail {

ExceptionDecision dispatch_exception(ExceptionCode code) {
  return frame_filter != nullptr ? frame_filter(code) : ExceptionDecision::PLATFORM_DEFAULT;
}

}  // namespace detail

}  // namespace platform
