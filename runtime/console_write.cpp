/*
 * Decides which failed console writes end the program with a WRITE error and which are passed
 * over.
 */
#include "runtime/console_write.h"

#include "runtime/error_report.h"
#include "runtime/run_time_state.h"

namespace runtime {

void check_console_output(const platform::WriteResult& result) {
  if (result.error != platform::WriteError::DEVICE_FULL &&
      result.error != platform::WriteError::ACCESS_DENIED) {
    return;
  }
  // Set before the raise, because exit handlers run inside it: console_write then drops their
  // standard output instead of failing and reporting again.
  run_time_state.output_failed = true;
  raise_run_time_error(result.error == platform::WriteError::DEVICE_FULL
                           ? ErrorCode::NO_SPACE_LEFT
                           : ErrorCode::FILE_READ_ONLY,
                       StatementKind::WRITE);
}

}  // namespace runtime
