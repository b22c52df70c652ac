#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <limits>
#include <string>

#include "startup/fp_traps.h"
#include "tests/support/death_test_text.h"
#include "tests/support/emulation.h"
#include "tests/support/report_text.h"
#include "tests/support/trap_start_up.h"

// Each floating-point exception, made by the processor after the program's start-up, reaches
// the trap handler as its signal and gives the report of its kind. Underflow and inexact are
// masked by start-up; their cases unmask them first, as a filter must still name them.
namespace {

// The processor's own exceptions, on x86 (the SSE unit of x86-64 and the x87 unit of 32-bit
// x86), whose traps start-up enables everywhere; other processors may have none (many ARM
// cores), and there check_fp_result finds an overflowing product by its value.
#if defined(__x86_64__) || defined(__i386__)
volatile float left = 0.0f;
volatile float right = 0.0f;
volatile float result = 0.0f;

void divide(float numerator, float denominator) {
  left = numerator;
  right = denominator;
  result = left / right;
#if defined(__i386__)
  // The x87 unit raises an exception of the store at its next waiting instruction.
  __asm__ volatile("fwait" ::: "memory");
#endif
}

// Nine loads onto the eight registers of the x87 stack: an invalid operation with the stack
// fault flag, raised at the wait that follows.
void overfill_x87_stack() {
  __asm__ volatile(
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfwait" ::
          : "memory");
}

struct TrapCase {
  const char* name;
  int unmasked;  // exceptions unmasked after start-up, besides those start-up unmasks
  std::function<void()> operation;
  const char* number;
  const char* word;
};

void PrintTo(const TrapCase& c, std::ostream* out) {
  *out << c.name;
}

const TrapCase TRAP_CASES[] = {
    {"DivisionByZero", 0, [] { divide(1.0f, 0.0f); }, "6103", "divide by zero"},
    {"ZeroByZero", 0, [] { divide(0.0f, 0.0f); }, "6101", "invalid"},
    {"X87StackOverflow", 0, overfill_x87_stack, "6110", "stack overflow"},
    {"Underflow", FE_UNDERFLOW, [] { divide(1e-30f, 1e30f); }, "6105", "underflow"},
    {"Inexact", FE_INEXACT, [] { divide(1.0f, 3.0f); }, "6106", "inexact"},
};

class TrappedException : public testing::TestWithParam<TrapCase> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, test_support::DEATH_TEST_STYLE); }
};

TEST_P(TrappedException, GivesTheReportOfItsKind) {
  const TrapCase& c = GetParam();
  EXPECT_EXIT(
      {
        test_support::start_console_and_traps();
        if (c.unmasked != 0) {
          feenableexcept(c.unmasked);
        }
        c.operation();
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      test_support::standard_error_pattern("^" + test_support::math_report(c.number, c.word) +
                                           "$"));
}

INSTANTIATE_TEST_SUITE_P(Exceptions, TrappedException, testing::ValuesIn(TRAP_CASES),
                         [](const testing::TestParamInfo<TrapCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

#endif

// Where no trap caught an overflowing product, its infinite value takes the trap's path.
TEST(InfiniteResult, TakesTheTrapsPathWithTheOverflowReport) {
  GTEST_FLAG_SET(death_test_style, test_support::DEATH_TEST_STYLE);
  EXPECT_EXIT(
      {
        test_support::start_console_and_traps();
        startup::check_fp_result(std::numeric_limits<float>::infinity());
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      test_support::standard_error_pattern("^" + test_support::math_report("6104", "overflow") +
                                           "$"));
}

}  // namespace
