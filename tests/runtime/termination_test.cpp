/*
 * Ends the program by stop, normal exit, quick exit and run-time error, and checks the status, the
 * bytes written and their order. Much of this turns on one piece of state: pending_line_end on a
 * record makes the exit-time close write a CR LF. Exit handlers run last registered first. A
 * nested exit from a handler keeps the status of the first exit, while an error raised there turns
 * it into 1.
 */
#include "runtime/termination.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "listio/console.h"
#include "runtime/error_report.h"
#include "runtime/run_time_state.h"
#include "tests/support/console_test.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

using test_support::escaped;

class Termination : public test_support::ConsoleTest {};

constexpr const char* STOP = "Stop - Program terminated.\r\n";

TEST_F(Termination, StopWithoutPendingLineWritesTheStopMessageOnly) {
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(false); }), 0);
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].descriptor, 1);
  EXPECT_EQ(escaped(console.writes()[0].bytes), escaped(STOP));
  EXPECT_EQ(console.output(2), "");
}

TEST_F(Termination, StopAfterAnOpenLineEndsItBeforeAndAgainAtExit) {
  units().output_record().pending_line_end = true;
  // The argument asks for a line end before the message; the record's flag makes the exit-time
  // close write another. Together that is CR LF, the message, CR LF.
  EXPECT_EQ(run_to_exit([&] { runtime::stop_program(units().output_record().pending_line_end); }),
            0);
  EXPECT_EQ(escaped(console.output(1)), escaped(std::string("\r\n") + STOP + "\r\n"));
}

// The stop message and the exit-time line end are output like any record: a full device or
// denied access is reported once, nothing more is written, and the status is 1.
struct FailedEndCase {
  const char* name;
  platform::WriteError error;
  bool pending_line;  // a line still owes its CR LF at the stop
  bool through_stop;  // the program stops; otherwise it exits with status 0 directly
  std::string report;
};

// GoogleTest finds this function by the argument's type; without it a failing case would be shown
// as raw bytes.
void PrintTo(const FailedEndCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string NO_SPACE = test_support::write_report("6422", "no space left on device");
const std::string READ_ONLY =
    test_support::write_report("6421", "file read-only or locked against writing");

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one of ConsoleTest.
class TerminationFailedEnd : public Termination,
                             public ::testing::WithParamInterface<FailedEndCase> {};

TEST_P(TerminationFailedEnd, IsReportedOnceWithStatusOne) {
  const FailedEndCase& c = GetParam();
  units().output_record().pending_line_end = c.pending_line;
  console.fail_writes(1, c.error);
  const int32_t status = run_to_exit([&] {
    if (c.through_stop) {
      runtime::stop_program(units().output_record().pending_line_end);
    } else {
      runtime::exit_program(0);
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(escaped(console.output(2)), escaped(c.report));
  // The failed write is not recorded, so the single entry is the report on descriptor 2. With a
  // line owed before the stop, for example, the first CR LF fails, and neither the message nor the
  // exit-time line end follows.
  EXPECT_EQ(console.writes().size(), 1u) << "a write after the reported one";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TerminationFailedEnd,
    ::testing::Values(FailedEndCase{"StopMessageOnAFullDevice", platform::WriteError::DEVICE_FULL,
                                    false, true, NO_SPACE},
                      FailedEndCase{"StopMessageDenied", platform::WriteError::ACCESS_DENIED, false,
                                    true, READ_ONLY},
                      FailedEndCase{"LineEndBeforeTheStopOnAFullDevice",
                                    platform::WriteError::DEVICE_FULL, true, true, NO_SPACE},
                      FailedEndCase{"LineEndAtExitOnAFullDevice", platform::WriteError::DEVICE_FULL,
                                    true, false, NO_SPACE},
                      FailedEndCase{"LineEndAtExitDenied", platform::WriteError::ACCESS_DENIED,
                                    true, false, READ_ONLY}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Unlike a full device or denied access, a broken pipe leaves the status at 0 and produces no
// report.
TEST_F(Termination, BrokenPipeAtTheStopStaysSilent) {
  units().output_record().pending_line_end = true;
  console.fail_writes(1, platform::WriteError::BROKEN_PIPE);
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(true); }), 0);
  EXPECT_EQ(console.output(2), "");
}

TEST_F(Termination, SharedRecordOutputIsEndedOnStandardOutput) {
  use_console(platform::DeviceKind::CHARACTER, platform::DeviceKind::CHARACTER);
  // The shared record points at descriptor 0, standard input. The exit-time close has to move it
  // to 1 before writing, or the CR LF would go to the wrong descriptor.
  units().shared.descriptor = 0;
  units().shared.pending_line_end = true;
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(1); }), 1);
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].descriptor, 1);
  EXPECT_EQ(units().shared.descriptor, 1);
}

// The handlers are lambdas without captures, so they reach the test's local vector through this
// pointer. It must be set before the exit runs them.
std::vector<int>* handler_order = nullptr;

TEST_F(Termination, ExitHandlersRunOnceLastRegisteredFirst) {
  runtime::start_run_time(console);
  std::vector<int> order;
  handler_order = &order;
  runtime::register_exit_handler([](void*) { handler_order->push_back(1); }, nullptr);
  // A null handler between two real ones must be passed over at exit, without a call and without
  // disturbing the order 3, 1.
  runtime::register_exit_handler(nullptr, nullptr);
  runtime::register_exit_handler([](void*) { handler_order->push_back(3); }, nullptr);
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(7); }), 7);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
}

TEST_F(Termination, ExitHandlerIsCalledWithItsContext) {
  runtime::start_run_time(console);
  int calls = 0;
  runtime::register_exit_handler([](void* context) { ++*static_cast<int*>(context); }, &calls);
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(0); }), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(Termination, FullExitHandlerListRefusesTheNextHandlerWhichNeverRuns) {
  // The count below can reach the full capacity only from an empty list, so the run time is
  // started anew first.
  runtime::start_run_time(console);
  int calls = 0;
  size_t accepted = 0;
  while (runtime::register_exit_handler([](void* context) { ++*static_cast<int*>(context); },
                                        &calls)) {
    ++accepted;
    // Ends the loop if registration keeps succeeding; otherwise it would run forever.
    ASSERT_LE(accepted, runtime::EXIT_HANDLER_CAPACITY)
        << "more handlers taken than there is room for";
  }
  EXPECT_EQ(accepted, runtime::EXIT_HANDLER_CAPACITY);
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(0); }), 0);
  // Registration was tried accepted + 1 times with the same counter, so equal numbers show that
  // the refused handler did not run.
  EXPECT_EQ(static_cast<size_t>(calls), accepted);
}

TEST_F(Termination, QuickExitRunsNoHandler) {
  units().output_record().pending_line_end = true;
  EXPECT_EQ(run_to_exit([] { runtime::quick_exit_program(255); }), 255);
  // exit_program would write the owed CR LF here; the quick exit leaves it out and hands on 255
  // unchanged.
  EXPECT_TRUE(console.writes().empty());
}

TEST_F(Termination, ExitCalledFromAHandlerKeepsTheFirstStatus) {
  runtime::start_run_time(console);
  // The 9 of the nested exit is dropped in favour of the 0 the exit began with.
  runtime::register_exit_handler([](void*) { runtime::exit_program(9); }, nullptr);
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(0); }), 0);
}

// A report raised while the process exits is printed once and starts no second exit: the
// handlers still left run once, and the program has failed.
TEST_F(Termination, ErrorRaisedInsideAnExitHandlerIsReportedOnceAndEndsWithStatusOne) {
  units().output_record().pending_line_end = true;
  runtime::set_current_unit(listio::CONSOLE_UNIT_NAME);
  runtime::register_exit_handler(
      [](void*) {
        runtime::raise_run_time_error(runtime::ErrorCode::FILE_NOT_OPEN,
                                      runtime::StatementKind::CLOSE);
      },
      nullptr);
  // stop_program alone would give 0. The error raised during the exit turns that into 1, whereas a
  // status that a handler passes to exit_program is dropped.
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(true); }), 1);
  EXPECT_EQ(escaped(console.output(2)),
            escaped(test_support::report_text("F6500", "CLOSE(CON)",
                                              "file not open for reading or file locked")));
  // The exit-time close still ends the line once after the stop message.
  EXPECT_EQ(escaped(console.output(1)), escaped(std::string("\r\n") + STOP + "\r\n"));
}

// The exit-time close ends an owed line once, even when a later handler exits again.
TEST_F(Termination, CloseRunsOnlyOnce) {
  units().output_record().pending_line_end = true;
  runtime::register_exit_handler([](void*) { runtime::exit_program(3); }, nullptr);
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(0); }), 0);
  // One CR LF, not two: the nested exit_program(3) neither repeats the close nor changes the
  // status 0.
  EXPECT_EQ(console.output(1), "\r\n");
}

}  // namespace
