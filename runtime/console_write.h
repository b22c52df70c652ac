#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform_services.h"
#include "runtime/run_time_state.h"

namespace runtime {

// The one write used for console records, line ends, reports and the stop message: every byte
// goes to `descriptor` through `services` unchanged, CR LF included, with no translation. Once
// a failed write to standard output has been reported, writes there are dropped as if done:
// the output after a gap would mislead.
inline platform::WriteResult console_write(platform::PlatformServices& services, int32_t descriptor,
                                           const uint8_t* bytes, int32_t count) {
  if (descriptor == platform::STANDARD_OUTPUT && run_time_state.output_failed) {
    return {count, platform::WriteError::NONE};
  }
  return services.write(descriptor, bytes, count);
}

inline platform::WriteResult console_write(platform::PlatformServices& services, int32_t descriptor,
                                           std::string_view bytes) {
  return console_write(services, descriptor, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<int32_t>(bytes.size()));
}

// Raises the WRITE error that a failed console write to standard output means: a full device
// 6422, access denied 6421. Other failures (a closed descriptor, a broken pipe, a terminal
// that has hung up) are not reported.
void check_console_output(const platform::WriteResult& result);

}  // namespace runtime
