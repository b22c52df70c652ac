#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform_services.h"
#include "runtime/run_time_state.h"

namespace runtime {

// The CR LF that ends every console line: records, reports and the stop message alike.
inline constexpr std::string_view LINE_END = "\r\n";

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

// A console record's write: console_write, then check_console_output when `reported` (a
// record with bytes of its own; the line end owed by the line before it alone is never
// reported). Callers finish their own bookkeeping first and end with this call, so that the
// write is their last step and a write that completes at once costs one test after it.
inline void write_record_bytes(platform::PlatformServices& services, int32_t descriptor,
                               const uint8_t* bytes, int32_t count, bool reported) {
  const platform::WriteResult result = console_write(services, descriptor, bytes, count);
  if (result.error != platform::WriteError::NONE && reported) [[unlikely]] {
    check_console_output(result);
  }
}

}  // namespace runtime
