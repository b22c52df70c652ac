/*
 * Tests the trap start-up, the error reports and the exception filter in two ways. The death tests
 * enable real traps in a child process and judge it by its exit status and standard error. The
 * FpTrapFilter tests stay in this process and hand exception codes straight to the filter, with a
 * fake console taking the output. What they share is the installation of the trap handler, which
 * lasts beyond a test and is used up by the first trap reported. So a test installs it before each
 * report it expects, and TearDown uses up what is left.
 */
#include "startup/fp_traps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fp_control.h"
#include "platform/platform_services.h"
#include "runtime/termination.h"
#include "tests/support/console_test.h"
#include "tests/support/death_test_text.h"
#include "tests/support/fake_console.h"
#include "tests/support/report_text.h"
#include "tests/support/trap_start_up.h"

namespace {

using platform::ExceptionDecision;

// Each test runs in a child process: traps enabled there never reach the test runner.
class FpTrapsDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Each check has its own status, so the exit code of a failed child tells which word was wrong.
constexpr int STATE_AS_EXPECTED = 0;
constexpr int WRONG_SHADOW = 10;
constexpr int WRONG_HARDWARE_WORD = 11;
constexpr int WRONG_MXCSR = 12;

// Returns the status of the first word that differs, so a later check runs only when those before
// it passed. The flags are cleared before the reads because MXCSR holds the raised flags in its
// low six bits, which the expected value has as zero.
int control_state_after_start_up() {
  platform::open_exception_frame(startup::filter_exception);
  startup::set_double_precision();
  startup::enable_fp_traps();
  platform::clear_exception_flags();
  // In the x87 layout the low bits 0x32 mask denormal, underflow and inexact, which leaves
  // invalid, divide by zero and overflow trapped, and 0x0200 selects double precision. The
  // hardware word below is this one less 0x80: 0x02F2 becomes 0x0272.
  if (platform::control_word() != 0x02F2) {
    return WRONG_SHADOW;
  }
#if (defined(__x86_64__) || defined(__i386__)) && !defined(DOLLAR_EURO_FP_FALLBACK)
  // The hardware does not keep bit 7 of the word that was loaded.
  if (platform::hardware_control_word() != 0x0272) {
    return WRONG_HARDWARE_WORD;
  }
#endif
#if defined(__x86_64__) && !defined(DOLLAR_EURO_FP_FALLBACK)
  // The arithmetic of a 64-bit program runs on the SSE unit.
  if (platform::hardware_mxcsr() != 0x1900) {
    return WRONG_MXCSR;
  }
#endif
  return STATE_AS_EXPECTED;
}

TEST_F(FpTrapsDeathTest, StartUpLeavesInvalidDivideAndOverflowTrappedWithDoublePrecision) {
  // Ended as the program ends, so that the coverage build writes its counts.
  EXPECT_EXIT(platform::system_services().exit_process(control_state_after_start_up()),
              ::testing::ExitedWithCode(STATE_AS_EXPECTED), "");
}

// Volatile, so that the product is computed at run time, after the traps are enabled, and not
// folded by the compiler.
volatile float operand = 0.0f;
volatile float product = 0.0f;

// 3e38 times 1.239 is about 3.72e38, above the largest float of about 3.40e38. Either the
// processor traps or check_fp_result sees the infinite product; the exit with 0 is reached only if
// neither ends the child.
TEST_F(FpTrapsDeathTest, OverflowingProductEndsTheProgramWithTheMathReport) {
  EXPECT_EXIT(
      {
        test_support::start_console_and_traps();
        operand = 3e38f;
        product = operand * 1.239f;
        startup::check_fp_result(product);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1),
      test_support::standard_error_pattern(test_support::math_report("6104", "overflow")));
}

// The operand with bits 1 is the smallest subnormal float. 1.239 times it rounds back to the same
// value, so the stored bits must again be 1; status 2 tells a wrong value from a trap's status 1.
TEST_F(FpTrapsDeathTest, UnderflowingProductIsStoredWithoutAReport) {
  EXPECT_EXIT(
      {
        test_support::start_console_and_traps();
        operand = std::bit_cast<float>(1u);
        product = operand * 1.239f;
        std::_Exit(std::bit_cast<uint32_t>(static_cast<float>(product)) == 1u ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

#if !defined(_WIN32)
// The signal is sent by software and not by an arithmetic instruction, so the child must die of
// SIGFPE instead of giving a report with status 1.
TEST_F(FpTrapsDeathTest, SignalThatIsNoFloatingPointTrapTakesTheDefaultAction) {
  EXPECT_EXIT(
      {
        test_support::start_console_and_traps();
        std::raise(SIGFPE);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGFPE), "");
}
#endif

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
  // This test has no fixture to set the style. Each report ends its process, so every kind gets a
  // child of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EXIT(startup::report_fp_error(c.kind), ::testing::ExitedWithCode(1),
                test_support::standard_error_pattern(std::string("\r\nrun-time error ") +
                                                     c.expected + "\r\n"));
  }
}

// The filter on the fake console, with the trap handler installed but the hardware left as
// it was: the codes are handed to the filter as the platform would hand them.
class FpTrapFilter : public test_support::ConsoleTest {
 protected:
  // Enabling the traps also changes the floating-point environment of this process, so it is saved
  // and put back. Otherwise later arithmetic in the test runner could trap.
  static void install_trap_handler() {
    std::fenv_t hardware;
    std::fegetenv(&hardware);
    startup::enable_fp_traps();
    std::fesetenv(&hardware);
  }

  // Leaves the installation at the default for the next test in this process: a trap handed
  // to the filter while the handler is installed uninstalls it, and its report ends the
  // process of a fresh fake.
  void TearDown() override {
    // The test may already have ended the process of its fake, so the trap needs a new one. If the
    // handler is no longer installed, the filter just returns and nothing is thrown.
    use_console(platform::DeviceKind::PIPE, platform::DeviceKind::PIPE);
    try {
      startup::filter_exception(platform::FLOAT_OVERFLOW);
    } catch (const test_support::ProcessExit&) {
    }
    ConsoleTest::TearDown();
  }
};

TEST_F(FpTrapFilter, EachFloatingPointCodeGivesTheReportOfItsKind) {
  struct Case {
    platform::ExceptionCode code;
    const char* report;
  } cases[] = {
      {0xC000008D, "M6102: MATH\r\n- floating-point error: denormal"},
      {0xC000008E, "M6103: MATH\r\n- floating-point error: divide by zero"},
      {0xC000008F, "M6106: MATH\r\n- floating-point error: inexact"},
      {0xC0000090, "M6101: MATH\r\n- floating-point error: invalid"},
      {0xC0000091, "M6104: MATH\r\n- floating-point error: overflow"},
      {0xC0000092, "M6110: MATH\r\n- floating-point error: stack overflow"},
      {0xC0000093, "M6105: MATH\r\n- floating-point error: underflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    // The report of the previous round used up the handler and ended the fake's process. Both are
    // renewed, so the output compared below holds this round's report alone.
    use_console(platform::DeviceKind::PIPE, platform::DeviceKind::PIPE);
    install_trap_handler();
    EXPECT_EQ(run_to_exit([&] { startup::filter_exception(c.code); }), 1);
    EXPECT_EQ(console.output(2), std::string("\r\nrun-time error ") + c.report + "\r\n");
  }
}

TEST_F(FpTrapFilter, OtherExceptionsAreLeftToThePlatform) {
  install_trap_handler();
  // 0xC000008C and 0xC0000094 lie directly below and above the floating-point codes 0xC000008D to
  // 0xC0000093, so they check both ends of the range.
  for (platform::ExceptionCode code : {0xC0000005u, 0xC000001Du, 0xC00000FDu, 0xC0000094u,
                                       0xC000008Cu, 0xC0000094u, 0x80000003u}) {
    EXPECT_EQ(startup::filter_exception(code), ExceptionDecision::PLATFORM_DEFAULT) << code;
  }
  EXPECT_TRUE(console.writes().empty());
}

// Relies on the handler not being installed when a test begins, which TearDown ensures for the
// tests run earlier in this process.
TEST_F(FpTrapFilter, TrapBeforeTheHandlerIsInstalledIsLeftToThePlatform) {
  EXPECT_EQ(startup::filter_exception(platform::FLOAT_OVERFLOW),
            ExceptionDecision::PLATFORM_DEFAULT);
  EXPECT_TRUE(console.writes().empty());
}

TEST_F(FpTrapFilter, SecondTrapWhileTheFirstIsReportedIsLeftToThePlatform) {
  install_trap_handler();
  EXPECT_EQ(run_to_exit([] { startup::filter_exception(platform::FLOAT_OVERFLOW); }), 1);
  // The first report has already written to the console, so the second trap is checked by an
  // unchanged count of writes and not by an empty list.
  const size_t writes = console.writes().size();
  EXPECT_EQ(startup::filter_exception(platform::FLOAT_OVERFLOW),
            ExceptionDecision::PLATFORM_DEFAULT);
  EXPECT_EQ(console.writes().size(), writes);
}

TEST_F(FpTrapFilter, TrapInAnExitHandlerIsReportedAndTheHandlersLeftRunWithStatusOne) {
  install_trap_handler();
  bool later_handler_ran = false;
  // Registered before the trapping handler: with handlers run last registered first, this one is
  // still waiting when the trap occurs, and its flag shows that the trap did not cut the rest off.
  ASSERT_TRUE(runtime::register_exit_handler([](void* ran) { *static_cast<bool*>(ran) = true; },
                                             &later_handler_ran));
  ASSERT_TRUE(runtime::register_exit_handler(
      [](void*) { startup::filter_exception(platform::FLOAT_OVERFLOW); }, nullptr));
  // The exit was asked for with status 0; the trap reported on the way must turn it into 1.
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(0); }), 1);
  EXPECT_EQ(console.output(2), test_support::math_report("6104", "overflow"));
  EXPECT_TRUE(later_handler_ran);
}

}  // namespace
