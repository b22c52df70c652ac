/*
 * Raises run-time errors against a recording console and checks the text of the report and the
 * exit status. run_to_exit runs a lambda up to the program's end and returns the status, after
 * which the console holds what was written, by descriptor. ROWS varies the error code and KINDS
 * the statement kind. Later tests cover special messages, failing writes and an owed line end, and
 * the last one lets a real child process end.
 */
#include "runtime/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "listio/console.h"
#include "listio/unit_record.h"
#include "runtime/termination.h"
#include "tests/support/console_test.h"
#include "tests/support/death_test_text.h"
#include "tests/support/emulation.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

using runtime::ErrorCode;
using runtime::StatementKind;
using test_support::escaped;

class ErrorReport : public test_support::ConsoleTest {};

// The number has no leading letter: F or M depends on the statement kind, not on the code, as
// KINDS shows for 6501.
struct RowCase {
  ErrorCode code;
  const char* number;
  const char* message;
};

// Every row the program can raise, with the number and message a report prints.
constexpr RowCase ROWS[] = {
    {ErrorCode::INTEGER_OVERFLOW, "6100", "INTEGER overflow on input"},
    {ErrorCode::INVALID_INTEGER, "6101", "invalid INTEGER"},
    {ErrorCode::REAL_INDEFINITE, "6102", "REAL indefinite ( uninitialized or previous error )"},
    {ErrorCode::INVALID_REAL, "6103", "invalid REAL"},
    {ErrorCode::REAL_MATH_OVERFLOW, "6104", "REAL math overflow"},
    {ErrorCode::MULTIPLE_RADIX_SPECIFIERS, "6302", "multiple radix specifiers"},
    {ErrorCode::ILLEGAL_RADIX_SPECIFIER, "6303", "illegal radix specifier"},
    {ErrorCode::TERMINAL_BUFFER_OVERFLOW, "6407", "terminal buffer overflow"},
    {ErrorCode::FILE_READ_ONLY, "6421", "file read-only or locked against writing"},
    {ErrorCode::NO_SPACE_LEFT, "6422", "no space left on device"},
    {ErrorCode::FILE_NOT_OPEN, "6500", "file not open for reading or file locked"},
    {ErrorCode::END_OF_FILE, "6501", "end of file encountered"},
    {ErrorCode::POSITIVE_INTEGER_EXPECTED, "6502", "positive integer expected in repeat field"},
    {ErrorCode::MULTIPLE_REPEAT_FIELD, "6503", "multiple repeat field"},
    {ErrorCode::INVALID_NUMBER, "6504", "invalid number in input"},
    {ErrorCode::NUMERIC_FIELD_TOO_BIG, "6602", "numeric field bigger than record size"},
    {ErrorCode::HEAP_SPACE_EXCEEDED, "6700", "heap space limit exceeded"},
};

TEST_F(ErrorReport, EveryTableRowPrintsItsNumberAndMessageWithStatusOne) {
  for (const RowCase& row : ROWS) {
    SCOPED_TRACE(row.number);
    // The checks below expect one write in all, so the report of an earlier row must not still be
    // recorded when the next one is raised.
    use_console(platform::DeviceKind::PIPE, platform::DeviceKind::PIPE);
    // The name in the parentheses of READ(CON) comes from the current unit, so it is set before
    // the error is raised.
    runtime::set_current_unit(units().shared.name);
    const int32_t status =
        run_to_exit([&] { runtime::raise_run_time_error(row.code, StatementKind::READ); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(escaped(console.output(2)),
              escaped(test_support::read_report(row.number, row.message)));
    EXPECT_EQ(console.output(1), "");
    // One write: reports of processes that share an error output never interleave.
    EXPECT_EQ(console.writes().size(), 1u);
  }
}

struct KindCase {
  const char* name;
  StatementKind kind;
  const char* expected;
};

// The code stays at END_OF_FILE, so the differences come from the kind alone. READ gives "F6501:
// READ(CON)", MATH gives "M6501: MATH" with another letter and no unit, and NONE gives "F6501"
// without even the colon.
constexpr KindCase KINDS[] = {
    {"read", StatementKind::READ,
     "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n"},
    {"write", StatementKind::WRITE,
     "\r\nrun-time error F6501: WRITE(CON)\r\n- end of file encountered\r\n"},
    {"close", StatementKind::CLOSE,
     "\r\nrun-time error F6501: CLOSE(CON)\r\n- end of file encountered\r\n"},
    {"math", StatementKind::MATH,
     "\r\nrun-time error M6501: MATH\r\n- end of file encountered\r\n"},
    {"none", StatementKind::NONE, "\r\nrun-time error F6501\r\n- end of file encountered\r\n"},
};

TEST_F(ErrorReport, StatementKindSelectsTheTextAfterTheNumber) {
  for (const KindCase& c : KINDS) {
    SCOPED_TRACE(c.name);
    use_console(platform::DeviceKind::PIPE, platform::DeviceKind::PIPE);
    runtime::set_current_unit(units().shared.name);
    EXPECT_EQ(run_to_exit([&] { runtime::raise_run_time_error(ErrorCode::END_OF_FILE, c.kind); }),
              1);
    EXPECT_EQ(escaped(console.output(2)), escaped(c.expected));
    EXPECT_EQ(console.writes().size(), 1u);
  }
}

TEST_F(ErrorReport, FloatingPointReportHasNoUnitPart) {
  // This entry point takes number and message from the caller, so 6104 can carry a text other than
  // the "REAL math overflow" of its entry in ROWS.
  EXPECT_EQ(run_to_exit([] {
              runtime::report_run_time_error(6104, "floating-point error: overflow",
                                             StatementKind::MATH);
            }),
            1);
  EXPECT_EQ(escaped(console.output(2)), escaped(test_support::math_report("6104", "overflow")));
}

TEST_F(ErrorReport, EmptyMessageEndsTheUnitLineWithoutDash) {
  EXPECT_EQ(run_to_exit([] { runtime::report_run_time_error(6501, "", StatementKind::READ); }), 1);
  EXPECT_EQ(escaped(console.output(2)),
            escaped(test_support::report_text("F6501", "READ(CON)", "")));
}

TEST_F(ErrorReport, FailedWritesOfTheReportStillEndWithStatusOne) {
  // Descriptor 2 is where the report itself goes, so this failure has no place left to be
  // reported; the status is still 1.
  console.fail_writes(2, platform::WriteError::OTHER);
  EXPECT_EQ(run_to_exit([] {
              runtime::raise_run_time_error(ErrorCode::INVALID_REAL, StatementKind::READ);
            }),
            1);
}

TEST_F(ErrorReport, PendingOutputLineIsEndedAfterTheReport) {
  units().output_record().pending_line_end = true;
  EXPECT_EQ(run_to_exit(
                [] { runtime::raise_run_time_error(ErrorCode::END_OF_FILE, StatementKind::READ); }),
            1);
  // Fatal, because front() and back() on an empty list are undefined. Two writes are the least:
  // the report and the line end.
  ASSERT_GE(console.writes().size(), 2u);
  // The order matters: the report goes to descriptor 2 first, and the CR LF owed by the output
  // record follows on descriptor 1.
  EXPECT_EQ(console.writes().back().descriptor, 1);
  EXPECT_EQ(console.writes().back().bytes, "\r\n");
  EXPECT_EQ(console.writes().front().descriptor, 2);
}

using ErrorReportDeathTest = ErrorReport;

TEST_F(ErrorReportDeathTest, RealProcessEndsWithStatusOneAndTheReportOnStandardError) {
  // GoogleTest reads the style when EXPECT_EXIT starts, so it must be set before.
  GTEST_FLAG_SET(death_test_style, test_support::DEATH_TEST_STYLE);
  // The block runs in a child process, which the real exit ends while the test itself goes on. The
  // expected text is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        const auto system_console = listio::init_io_library(platform::system_services());
        runtime::raise_run_time_error(ErrorCode::INVALID_REAL, StatementKind::READ);
      },
      ::testing::ExitedWithCode(1),
      test_support::standard_error_pattern(
          "run-time error F6103: READ\\(CON\\)\r\n- invalid REAL\r\n"));
}

}  // namespace
