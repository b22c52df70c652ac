#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform_services.h"

namespace runtime {

// The one write used for console records, line ends, reports and the stop message: every byte
// goes to `descriptor` through `services` unchanged, CR LF included, with no translation.
inline platform::WriteResult console_write(platform::PlatformServices& services, int32_t descriptor,
                                           const uint8_t* bytes, int32_t count) {
  return services.write(descriptor, bytes, count);
}

inline platform::WriteResult console_write(platform::PlatformServices& services, int32_t descriptor,
                                           std::string_view bytes) {
  return console_write(services, descriptor, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<int32_t>(bytes.size()));
}

}  // namespace runtime
