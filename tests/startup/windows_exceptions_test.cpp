#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/fp_control.h"
#include "platform/platform_services.h"
#include "runtime/termination.h"
#include "startup/fp_traps.h"
#include "startup/startup.h"
#include "tests/support/death_test_text.h"
#include "tests/support/trap_start_up.h"

// How the program ends on a processor exception, seen by a Windows parent (the death test's
// parent reads the full 32-bit exit code): each case runs in a child process started as
// start_program starts the run.
namespace {

// Matches only empty output, so the marker of the exit handler makes the test fail just as a
// report would. An empty pattern would match anything.
constexpr char NO_REPORT[] = "^$";

class WindowsExceptionDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The start-up of the floating-point unit and the console I/O, with an exit handler that
// shows on standard error whether the exit handlers ran.
void start_up() {
  test_support::start_console_and_traps();
  runtime::register_exit_handler(
      [](void*) {
        // WriteFile may take a null pointer for the written count only with an overlapped
        // structure, so the variable is needed although its value is not used. 17 is the length of
        // the marker text.
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "exit handlers ran", 17, &written, nullptr);
      },
      nullptr);
}

// The first volatile keeps the store, the second makes the pointer be read at run time. Without
// them the compiler could see a store through null, which is undefined, and drop or change it.
volatile int* volatile nowhere = nullptr;
volatile float operand = 0.0f;
volatile float product = 0.0f;
volatile int numerator = 1;
// Volatile for the same reason: a divisor known to be 0 would let the compiler do away with the
// division that has to fault.
volatile int denominator = 0;

// The SSE unit traps at the operation itself, the x87 unit at its next waiting instruction
// after the store of the result.
void wait_for_fp_exceptions() {
#if defined(__i386__)
  __asm__ volatile("fwait");
#endif
}

// ExitedWithCode takes an int, while exception codes have the top bit set: 0xC0000005 becomes
// -1073741819, the same 32 bits.
int exit_code(DWORD code) {
  return static_cast<int>(code);
}

TEST_F(WindowsExceptionDeathTest, AccessViolationEndsWithItsCodeWithoutReportOrExitHandlers) {
  EXPECT_EXIT(
      {
        start_up();
        *nowhere = 1;
      },
      ::testing::ExitedWithCode(exit_code(EXCEPTION_ACCESS_VIOLATION)), NO_REPORT);
}

TEST_F(WindowsExceptionDeathTest, IntegerDivisionByZeroEndsWithItsCode) {
  EXPECT_EXIT(
      {
        start_up();
        numerator = numerator / denominator;
      },
      ::testing::ExitedWithCode(exit_code(EXCEPTION_INT_DIVIDE_BY_ZERO)), NO_REPORT);
}

TEST_F(WindowsExceptionDeathTest, ExceptionRaisedByTheProgramEndsWithItsCode) {
  EXPECT_EXIT(
      {
        start_up();
        ::RaiseException(0xE0000001, 0, 0, nullptr);
      },
      ::testing::ExitedWithCode(exit_code(0xE0000001)), NO_REPORT);
}

TEST_F(WindowsExceptionDeathTest, OverflowTrapIsReportedAfterTheExitHandlersRan) {
  EXPECT_EXIT(
      {
        start_up();
        operand = 3e38f;
        product = operand * 1.239f;
        wait_for_fp_exceptions();
        ::ExitProcess(0);
      },
      ::testing::ExitedWithCode(1),
      test_support::standard_error_pattern("^\r\nrun-time error M6104: MATH\r\n- floating-point "
                                           "error: overflow\r\nexit handlers ran$"));
}

TEST_F(WindowsExceptionDeathTest, EachFloatingPointCodeRaisedGivesItsReport) {
  struct Case {
    DWORD code;
    const char* report;
  } cases[] = {
      {EXCEPTION_FLT_DENORMAL_OPERAND, "M6102: MATH\r\n- floating-point error: denormal"},
      {EXCEPTION_FLT_DIVIDE_BY_ZERO, "M6103: MATH\r\n- floating-point error: divide by zero"},
      {EXCEPTION_FLT_INEXACT_RESULT, "M6106: MATH\r\n- floating-point error: inexact"},
      {EXCEPTION_FLT_INVALID_OPERATION, "M6101: MATH\r\n- floating-point error: invalid"},
      {EXCEPTION_FLT_OVERFLOW, "M6104: MATH\r\n- floating-point error: overflow"},
      {EXCEPTION_FLT_STACK_CHECK, "M6110: MATH\r\n- floating-point error: stack overflow"},
      {EXCEPTION_FLT_UNDERFLOW, "M6105: MATH\r\n- floating-point error: underflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EXIT(
        {
          start_up();
          ::RaiseException(c.code, 0, 0, nullptr);
        },
        ::testing::ExitedWithCode(1),
        test_support::standard_error_pattern(std::string("^\r\nrun-time error ") + c.report +
                                             "\r\nexit handlers ran$"));
  }
}

// Only a 64-bit program computes on the SSE unit and unmasks its exceptions.
#if defined(__x86_64__)
TEST_F(WindowsExceptionDeathTest, TrapReportedForSeveralExceptionsIsNamedByTheRaisedFlag) {
  struct Case {
    DWORD code;
    uint32_t flags;
    const char* report;
  } cases[] = {
      {STATUS_FLOAT_MULTIPLE_TRAPS, 0x08, "M6104: MATH\r\n- floating-point error: overflow"},
      {STATUS_FLOAT_MULTIPLE_FAULTS, 0x04, "M6103: MATH\r\n- floating-point error: divide by zero"},
      // Invalid operation ranks above the inexact result raised with it.
      {STATUS_FLOAT_MULTIPLE_FAULTS, 0x21, "M6101: MATH\r\n- floating-point error: invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EXIT(
        {
          start_up();
          uint32_t mxcsr = platform::hardware_mxcsr() | c.flags;
          __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
          ::RaiseException(c.code, 0, 0, nullptr);
        },
        ::testing::ExitedWithCode(1),
        test_support::standard_error_pattern(std::string("^\r\nrun-time error ") + c.report +
                                             "\r\nexit handlers ran$"));
  }
}
#endif

// Only the exception frame is opened, without enable_fp_traps. The filter is called but leaves the
// overflow to the platform, so the child ends with the exception's code and not with 1.
TEST_F(WindowsExceptionDeathTest, FloatingPointCodeBeforeTheTrapsAreEnabledEndsWithItsCode) {
  EXPECT_EXIT(
      {
        platform::open_exception_frame(startup::filter_exception);
        ::RaiseException(EXCEPTION_FLT_OVERFLOW, 0, 0, nullptr);
      },
      ::testing::ExitedWithCode(exit_code(EXCEPTION_FLT_OVERFLOW)), NO_REPORT);
}

// The counterpart to the exception cases: the marker alone, without a report, and the status
// passed through unchanged.
TEST_F(WindowsExceptionDeathTest, ProgramExitRunsTheExitHandlersThenEndsWithTheStatus) {
  EXPECT_EXIT(
      {
        start_up();
        runtime::exit_program(7);
      },
      ::testing::ExitedWithCode(7), "^exit handlers ran$");
}

TEST_F(WindowsExceptionDeathTest, StatusMinusOneIsTheFullExitCode) {
  // On Linux a parent sees the low byte, 255.
  EXPECT_EXIT(runtime::quick_exit_program(-1), ::testing::ExitedWithCode(-1), NO_REPORT);
}

}  // namespace
