#include "startup/fp_traps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <memory>

#include "listio/console.h"
#include "platform/fp_control.h"
#include "platform/platform_services.h"
#include "startup/startup.h"
#include "tests/support/report_text.h"

namespace {

// Each test runs in a child process: traps enabled there never reach the test runner.
class FpTrapsDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

constexpr int STATE_AS_EXPECTED = 0;
constexpr int WRONG_SHADOW = 10;
constexpr int WRONG_HARDWARE_WORD = 11;
constexpr int WRONG_MXCSR = 12;

int control_state_after_start_up() {
  startup::detail::set_double_precision();
  startup::enable_fp_traps();
  platform::clear_exception_flags();
  if (platform::control_word() != 0x02F2) {
    return WRONG_SHADOW;
  }
#if defined(__x86_64__) && !defined(DOLLAR_EURO_FP_FALLBACK)
  // The hardware does not keep bit 7 of the word that was loaded.
  if (platform::hardware_control_word() != 0x0272) {
    return WRONG_HARDWARE_WORD;
  }
  if (platform::hardware_mxcsr() != 0x1900) {
    return WRONG_MXCSR;
  }
#endif
  return STATE_AS_EXPECTED;
}

TEST_F(FpTrapsDeathTest, StartUpLeavesInvalidDivideAndOverflowTrappedWithDoublePrecision) {
  EXPECT_EXIT(_exit(control_state_after_start_up()), ::testing::ExitedWithCode(STATE_AS_EXPECTED),
              "");
}

volatile float operand = 0.0f;
volatile float product = 0.0f;

// The floating-point and console start-up of the program, on the system services.
void start_console_and_traps() {
  static std::unique_ptr<listio::Console> console;
  console = listio::init_io_library(platform::system_services());
  startup::enable_fp_traps();
  platform::clear_exception_flags();
}

TEST_F(FpTrapsDeathTest, OverflowingProductEndsTheProgramWithTheMathReport) {
  EXPECT_EXIT(
      {
        startup::detail::set_double_precision();
        start_console_and_traps();
        operand = 3e38f;
        product = operand * 1.239f;
        startup::check_fp_result(product);
        _exit(0);
      },
      ::testing::ExitedWithCode(1), test_support::math_report("6104", "overflow"));
}

TEST_F(FpTrapsDeathTest, UnderflowingProductIsStoredWithoutAReport) {
  EXPECT_EXIT(
      {
        startup::detail::set_double_precision();
        start_console_and_traps();
        operand = std::bit_cast<float>(1u);
        product = operand * 1.239f;
        _exit(std::bit_cast<uint32_t>(static_cast<float>(product)) == 1u ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FpTrapsDeathTest, SignalThatIsNoFloatingPointTrapTakesTheDefaultAction) {
  EXPECT_EXIT(
      {
        start_console_and_traps();
        std::raise(SIGFPE);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGFPE), "");
}

TEST(FpTrapReport, EachKindHasItsNumberAndWord) {
  struct Case {
    startup::FpTrapKind kind;
    const char* expected;
  } cases[] = {
      {startup::FpTrapKind::INVALID, "M6101: MATH\r\n- floating-point error: invalid"},
      {startup::FpTrapKind::DENORMAL, "M6102: MATH\r\n- floating-point error: denormal"},
      {startup::FpTrapKind::DIVIDE_BY_ZERO,
       "M6103: MATH\r\n- floating-point error: divide by zero"},
      {startup::FpTrapKind::OVERFLOW, "M6104: MATH\r\n- floating-point error: overflow"},
      {startup::FpTrapKind::UNDERFLOW, "M6105: MATH\r\n- floating-point error: underflow"},
      {startup::FpTrapKind::INEXACT, "M6106: MATH\r\n- floating-point error: inexact"},
      {startup::FpTrapKind::STACK_CHECK, "M6110: MATH\r\n- floating-point error: stack overflow"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EXIT(startup::report_fp_error(c.kind), ::testing::ExitedWithCode(1),
                std::string("\r\nrun-time error ") + c.expected + "\r\n");
  }
}

}  // namespace
