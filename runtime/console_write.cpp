#include "runtime/console_write.h"

#include "runtime/error_report.h"
#include "runtime/run_time_state.h"

namespace runtime {

platform::WriteResult console_write(platform::PlatformServices& services, int32_t descriptor,
                                    const uint8_t* bytes, int32_t count) {
  if (descriptor == platform::STANDARD_OUTPUT && run_time_state.output_failed) {
    return {count, platform::WriteError::NONE};
  }
  return services.write(descriptor, bytes, count);
}

void check_console_output(const platform::WriteResult& result) {
  if (result.error != platform::WriteError::DEVICE_FULL &&
      result.error != platform::WriteError::ACCESS_DENIED) {
    return;
  }
  run_time_state.output_failed = true;
  raise_run_time_error(result.error == platform::WriteError::DEVICE_FULL
                           ? ErrorCode::NO_SPACE_LEFT
                           : ErrorCode::FILE_READ_ONLY,
                       StatementKind::WRITE);
}

}  // namespace runtime
