#include "startup/fp_traps.h"

#include <array>
#include <string_view>

#include "runtime/error_report.h"

namespace startup {

static constexpr int32_t FP_REPORT_BASE = 6100;
static constexpr int32_t FP_KIND_BASE = 128;

struct FpTrapRow {
  platform::FpException exception;
  FpTrapKind kind;
  std::string_view text;
};

static constexpr std::array<FpTrapRow, 7> FP_TRAP_TABLE = {{
    {platform::FpException::INVALID, FpTrapKind::INVALID, "floating-point error: invalid"},
    {platform::FpException::DENORMAL, FpTrapKind::DENORMAL, "floating-point error: denormal"},
    {platform::FpException::DIVIDE_BY_ZERO, FpTrapKind::DIVIDE_BY_ZERO,
     "floating-point error: divide by zero"},
    {platform::FpException::OVERFLOW, FpTrapKind::OVERFLOW, "floating-point error: overflow"},
    {platform::FpException::UNDERFLOW, FpTrapKind::UNDERFLOW, "floating-point error: underflow"},
    {platform::FpException::INEXACT, FpTrapKind::INEXACT, "floating-point error: inexact"},
    {platform::FpException::STACK_CHECK, FpTrapKind::STACK_CHECK,
     "floating-point error: stack overflow"},
}};

void filter_exception(platform::FpException exception) {
  for (const FpTrapRow& row : FP_TRAP_TABLE) {
    if (row.exception == exception) {
      fp_trap_handler(row.kind);
      return;
    }
  }
}

void fp_trap_handler(FpTrapKind kind) {
  report_fp_error(kind);
}

void report_fp_error(FpTrapKind kind) {
  for (const FpTrapRow& row : FP_TRAP_TABLE) {
    if (row.kind == kind) {
      const int32_t number = FP_REPORT_BASE + (static_cast<int32_t>(kind) - FP_KIND_BASE);
      runtime::report_run_time_error(number, row.text, runtime::StatementKind::MATH);
      return;
    }
  }
}

}  // namespace startup
