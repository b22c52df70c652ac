#include "startup/fp_traps.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "runtime/error_report.h"

namespace startup {

static constexpr uint16_t PRECISION_CONTROL = 0x0300;
static constexpr uint16_t DOUBLE_PRECISION = 0x0200;
static constexpr uint16_t EXCEPTION_MASK_FIELD = 0x003F;
static constexpr uint16_t RESERVED_BITS = 0x00C0;
// Denormal operand, underflow and inexact stay masked, with the reserved bits 6 and 7.
static constexpr uint16_t TRAP_MASK_PATTERN = 0x00F2;

static constexpr std::string_view REPORT_PREFIX = "floating-point error: ";

struct FpTrapRow {
  platform::ExceptionCode exception;
  FpTrapKind kind;
  int32_t report_number;
  std::string_view word;
};

// Under the control word of start-up only invalid operation, division by zero, overflow and
// stack check can trap. The other rows stay: a structured exception carrying their code still
// reaches the filter on Windows, and its report is fixed.
static constexpr std::array<FpTrapRow, 7> FP_TRAPS = {{
    {platform::FLOAT_INVALID_OPERATION, FpTrapKind::INVALID, 6101, "invalid"},
    {platform::FLOAT_DENORMAL_OPERAND, FpTrapKind::DENORMAL, 6102, "denormal"},
    {platform::FLOAT_DIVIDE_BY_ZERO, FpTrapKind::DIVIDE_BY_ZERO, 6103, "divide by zero"},
    {platform::FLOAT_OVERFLOW, FpTrapKind::OVERFLOW, 6104, "overflow"},
    {platform::FLOAT_UNDERFLOW, FpTrapKind::UNDERFLOW, 6105, "underflow"},
    {platform::FLOAT_INEXACT_RESULT, FpTrapKind::INEXACT, 6106, "inexact"},
    {platform::FLOAT_STACK_CHECK, FpTrapKind::STACK_CHECK, 6110, "stack overflow"},
}};

// The trap handler installation, the floating-point trap state of the whole process, kept here
// and nowhere else: fp_trap_handler, or none. enable_fp_traps installs it; the filter takes it
// away while the handler runs. The filter reads it from inside the platform's exception
// delivery, which no state can be handed down to, so it is process-wide.
static void (*installed_trap_handler)(FpTrapKind) = nullptr;

// The row whose `column` holds `value`; nullptr when there is none.
template <typename Value>
static const FpTrapRow* find_trap(Value FpTrapRow::*column, Value value) {
  const auto* row = std::find_if(FP_TRAPS.begin(), FP_TRAPS.end(), [&](const FpTrapRow& candidate) {
    return candidate.*column == value;
  });
  return row != FP_TRAPS.end() ? row : nullptr;
}

void set_double_precision() {
  const uint16_t word = platform::control_word();
  platform::set_control_word(static_cast<uint16_t>((word & ~PRECISION_CONTROL) | DOUBLE_PRECISION));
  platform::clear_exception_flags();
}

void enable_fp_traps() {
  const uint16_t word = platform::control_word();
  const auto trapping =
      static_cast<uint16_t>((word & ~(EXCEPTION_MASK_FIELD | RESERVED_BITS)) | TRAP_MASK_PATTERN);
  installed_trap_handler = fp_trap_handler;
  platform::enable_fp_trapping();
  platform::set_control_word(trapping);
}

platform::ExceptionDecision filter_exception(platform::ExceptionCode code) {
  const FpTrapRow* row = find_trap(&FpTrapRow::exception, code);
  if (row == nullptr || installed_trap_handler == nullptr) {
    return platform::ExceptionDecision::PLATFORM_DEFAULT;
  }
  // A further trap while the handler runs is left to the platform.
  std::exchange(installed_trap_handler, nullptr)(row->kind);
  return platform::ExceptionDecision::CONTINUE_EXECUTION;
}

void fp_trap_handler(FpTrapKind kind) {
  report_fp_error(kind);
}

void report_fp_error(FpTrapKind kind) {
  const FpTrapRow* row = find_trap(&FpTrapRow::kind, kind);
  if (row == nullptr) {
    return;
  }
  std::array<char, REPORT_PREFIX.size() + 16> text{};
  const auto end = std::copy(row->word.begin(), row->word.end(),
                             std::copy(REPORT_PREFIX.begin(), REPORT_PREFIX.end(), text.begin()));
  runtime::report_run_time_error(
      row->report_number, std::string_view(text.data(), static_cast<size_t>(end - text.begin())),
      runtime::StatementKind::MATH);
}

}  // namespace startup
