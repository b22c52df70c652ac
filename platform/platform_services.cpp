#include "platform/platform_services.h"

#include <cstdlib>

namespace platform {

namespace detail {
PlatformServices* installed_services = &system_services();
}  // namespace detail

void install_services(PlatformServices& replacement) {
  detail::installed_services = &replacement;
}

void end_process(int32_t status) {
  services().exit_process(status);
  // An implementation that returned from its process end leaves nothing sound to go on with.
  std::abort();
}

}  // namespace platform
