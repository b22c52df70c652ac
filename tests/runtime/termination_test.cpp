#include "runtime/termination.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "listio/unit_record.h"
#include "runtime/error_report.h"
#include "tests/support/fake_console.h"

namespace {

using test_support::escaped;

class Termination : public test_support::ConsoleTest {};

constexpr const char* STOP = "Stop - Program terminated.\r\n";

TEST_F(Termination, StopWithoutPendingLineWritesTheStopMessageOnly) {
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(0, nullptr); }), 0);
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].descriptor, 1);
  EXPECT_EQ(escaped(console.writes()[0].bytes), escaped(STOP));
  EXPECT_EQ(console.output(2), "");
}

TEST_F(Termination, StopAfterAnOpenLineEndsItBeforeAndAgainAtExit) {
  listio::console_units.output_record().pending_line_end = true;
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(0, nullptr); }), 0);
  EXPECT_EQ(escaped(console.output(1)), escaped(std::string("\r\n") + STOP + "\r\n"));
}

// The stop message and the exit-time line end are output like any record: a full device or
// denied access is reported once, nothing more is written, and the status is 1.
struct FailedEndCase {
  const char* name;
  platform::WriteError error;
  bool pending_line;  // a line still owes its CR LF at the stop
  bool through_stop;  // the program stops; otherwise it exits with status 0 directly
  const char* report;
};

void PrintTo(const FailedEndCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr const char* NO_SPACE =
    "\r\nrun-time error F6422: WRITE(CON)\r\n- no space left on device\r\n";
constexpr const char* READ_ONLY =
    "\r\nrun-time error F6421: WRITE(CON)\r\n- file read-only or locked against writing\r\n";

class TerminationFailedEnd : public Termination,
                             public ::testing::WithParamInterface<FailedEndCase> {};

TEST_P(TerminationFailedEnd, IsReportedOnceWithStatusOne) {
  const FailedEndCase& c = GetParam();
  listio::console_units.output_record().pending_line_end = c.pending_line;
  console.fail_writes(1, c.error);
  const int32_t status = run_to_exit([&] {
    if (c.through_stop) {
      runtime::stop_program(0, nullptr);
    } else {
      runtime::exit_program(0);
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(escaped(console.output(2)), escaped(c.report));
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

TEST_F(Termination, BrokenPipeAtTheStopStaysSilent) {
  listio::console_units.output_record().pending_line_end = true;
  console.fail_writes(1, platform::WriteError::OTHER);
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(0, nullptr); }), 0);
  EXPECT_EQ(console.output(2), "");
}

TEST_F(Termination, StopTextReplacesTheStopMessage) {
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(3, "abcdef"); }), 0);
  EXPECT_EQ(escaped(console.output(1)), "abc\\r\\n");
}

TEST_F(Termination, StopTextEndsAtItsFirstZeroByte) {
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(3, "a\0c"); }), 0);
  EXPECT_EQ(escaped(console.output(1)), "a");
}

TEST_F(Termination, SharedRecordOutputIsEndedOnStandardOutput) {
  use_console(platform::DeviceKind::CHARACTER, platform::DeviceKind::CHARACTER);
  listio::console_units.shared.descriptor = 0;
  listio::console_units.shared.pending_line_end = true;
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(1); }), 1);
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].descriptor, 1);
  EXPECT_EQ(listio::console_units.shared.descriptor, 1);
}

std::vector<int>* handler_order = nullptr;

TEST_F(Termination, ExitHandlersRunOnceLastRegisteredFirst) {
  runtime::detail::reset_termination_state();
  std::vector<int> order;
  handler_order = &order;
  runtime::register_exit_handler([] { handler_order->push_back(1); });
  runtime::register_exit_handler(nullptr);
  runtime::register_exit_handler([] { handler_order->push_back(3); });
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(7); }), 7);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
}

TEST_F(Termination, QuickExitRunsNoHandler) {
  listio::console_units.output_record().pending_line_end = true;
  EXPECT_EQ(run_to_exit([] { runtime::quick_exit_program(255); }), 255);
  EXPECT_TRUE(console.writes().empty());
}

TEST_F(Termination, ExitCalledFromAHandlerKeepsTheFirstStatus) {
  runtime::detail::reset_termination_state();
  runtime::register_exit_handler([] { runtime::exit_program(9); });
  EXPECT_EQ(run_to_exit([] { runtime::exit_program(0); }), 0);
}

TEST_F(Termination, ErrorRaisedInsideTheCloseIsReportedOnceAndTheExitKeepsItsStatus) {
  listio::console_units.output_record().pending_line_end = true;
  runtime::detail::set_unit_closer([] {
    runtime::raise_run_time_error(runtime::ErrorCode::FILE_NOT_OPEN, runtime::StatementKind::CLOSE);
  });
  EXPECT_EQ(run_to_exit([] { runtime::stop_program(0, nullptr); }), 0);
  EXPECT_EQ(escaped(console.output(2)),
            escaped("\r\nrun-time error F6500: CLOSE(CON)\r\n- file not open for reading or "
                    "file locked\r\n"));
  // The rest of the close is skipped: no second line end after the stop message.
  EXPECT_EQ(escaped(console.output(1)), escaped(std::string("\r\n") + STOP));
  EXPECT_TRUE(runtime::exit_close_running());
}

TEST_F(Termination, CloseRunsOnlyOnce) {
  listio::console_units.output_record().pending_line_end = true;
  runtime::close_units_at_exit();
  runtime::close_units_at_exit();
  EXPECT_EQ(console.output(1), "\r\n");
}

}  // namespace
