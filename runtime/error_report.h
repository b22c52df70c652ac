#pragma once

#include <cstdint>
#include <string_view>

#include "listio/unit_record.h"
#include "platform/platform_services.h"
#include "runtime/message_table.h"

namespace runtime {

// The statement under way; it selects the text a report prints after the error number.
enum class StatementKind { READ, WRITE, CLOSE, MATH, NONE };

// Records the unit of the statement under way, whose name a READ, WRITE or CLOSE report shows.
void set_current_unit(const listio::UnitRecord& unit);

// The one write used for console records, line ends, reports and the stop message: all bytes
// go to `descriptor` unchanged. Once a failed write to standard output has been reported,
// writes there are dropped as if done: the output after a gap would mislead.
inline platform::WriteResult console_write(int32_t descriptor, const uint8_t* bytes,
                                           int32_t count) {
  if (descriptor == platform::STANDARD_OUTPUT && listio::console_units.output_failed) {
    return {count, platform::WriteError::NONE};
  }
  return platform::services().write(descriptor, bytes, count);
}
platform::WriteResult console_write(int32_t descriptor, std::string_view bytes);

// Raises the WRITE error that a failed console write to standard output means: a full device
// 6422, access denied 6421. Other failures (a closed descriptor, a broken pipe, a terminal
// that has hung up) are not reported.
void check_console_output(const platform::WriteResult& result);

// Reports the error `code` raised in a statement of `kind` and ends the program with status 1.
// Inside the exit-time close the report is printed and control goes back to that close instead.
[[noreturn]] void raise_run_time_error(ErrorCode code, StatementKind kind);

// Prints a report from ready values to standard error and ends the program with status 1;
// returns only while the exit-time close is running.
void report_run_time_error(int32_t number, std::string_view message, StatementKind kind);

}  // namespace runtime
