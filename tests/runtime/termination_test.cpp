#include "runtime/termination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listio/console.h"
#include "runtime/error_report.h"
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
  EXPECT_EQ(run_to_exit([&] { runtime::stop_program(units().output_record().pending_line_end); }),
            0);
  EXPECT_EQ(escaped(console.output(1)), escaped(std::string("\r\n") + STOP + "\r\n"));
}

TEST_F(Termination, SharedRecordOutputIsEndedOnStandardOutput) {
  use_console(platform::DeviceKind::CHARACTER, platform::DeviceKind::CHARACTER);
  units().shared.descriptor = 0;
  units().shared.pending_line_end = true;
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(1); }), 1);
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].descriptor, 1);
  EXPECT_EQ(units().shared.descriptor, 1);
}

std::vector<int>* handler_order = nullptr;

TEST_F(Termination, ExitHandlersRunOnceLastRegisteredFirst) {
  runtime::start_run_time(console);
  std::vector<int> order;
  handler_order = &order;
  runtime::register_exit_handler([](void*) { handler_order->push_back(1); }, nullptr);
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

TEST_F(Termination, QuickExitRunsNoHandler) {
  units().output_record().pending_line_end = true;
  EXPECT_EQ(run_to_exit([] { runtime::quick_exit_program(255); }), 255);
  EXPECT_TRUE(console.writes().empty());
}

TEST_F(Termination, ExitCalledFromAHandlerKeepsTheFirstStatus) {
  runtime::start_run_time(console);
  runtime::register_exit_handler([](void*) { runtime::exit_program(9); }, nullptr);
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(0); }), 0);
}

// A report raised while the process exits is printed once and starts no second exit: the
// handlers still left run once and the exit keeps its status.
TEST_F(Termination, ErrorRaisedInsideAnExitHandlerIsReportedOnceAndTheExitKeepsItsStatus) {
  units().output_record().pending_line_end = true;
  runtime::set_current_unit(listio::CONSOLE_UNIT_NAME);
  runtime::register_exit_handler(
      [](void*) {
        runtime::raise_run_time_error(runtime::ErrorCode::FILE_NOT_OPEN,
                                      runtime::StatementKind::CLOSE);
      },
      nullptr);
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(true); }), 0);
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
  EXPECT_EQ(console.output(1), "\r\n");
}

}  // namespace
