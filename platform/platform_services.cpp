#include "platform/platform_services.h"

#include <cstdlib>

namespace platform {

static PlatformServices* installed = nullptr;

PlatformServices& services() {
  if (installed == nullptr) {
    installed = &system_services();
  }
  return *installed;
}

void install_services(PlatformServices& replacement) {
  installed = &replacement;
}

void end_process(int32_t status) {
  services().exit_process(status);
  // An implementation that returned from its process end leaves nothing sound to go on with.
  std::abort();
}

}  // namespace platform
