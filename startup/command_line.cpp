#include "startup/command_line.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform_services.h"
#include "startup/command_line_texts.h"

namespace startup {

static constexpr int32_t TEXT_WRITTEN_STATUS = 0;
static constexpr int32_t TEXT_LOST_STATUS = 1;
static constexpr std::string_view TEXT_LOST_MESSAGE =
    "dollar-euro: standard output cannot take the text\n";

// All of `text` to `descriptor`; true when every byte arrived, or when the reader of a pipe
// has gone and wants no more of it.
static bool write_whole(platform::PlatformServices& services, int32_t descriptor,
                        std::string_view text) {
  const platform::WriteResult result = services.write(
      descriptor, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  return result.error == platform::WriteError::BROKEN_PIPE ||
         (result.error == platform::WriteError::NONE &&
          result.written == static_cast<int32_t>(text.size()));
}

std::string_view requested_text(int argument_count, const char* const* arguments) {
  // Element 0 is the program name, so one word makes a count of 2; "--help --version" makes 3 and
  // gets no answer.
  if (argument_count != 2 || arguments == nullptr || arguments[1] == nullptr) {
    return {};
  }
  const std::string_view word = arguments[1];
  if (word == "--help") {
    return HELP_TEXT;
  }
  if (word == "--version") {
    return VERSION_TEXT;
  }
  return {};
}

void write_requested_text(platform::PlatformServices& services, std::string_view text) {
  const bool written = write_whole(services, platform::STANDARD_OUTPUT, text);
  if (!written) {
    // The result is not looked at: if standard error fails as well, status 1 still tells the
    // caller.
    write_whole(services, platform::STANDARD_ERROR, TEXT_LOST_MESSAGE);
  }
  services.exit_process(written ? TEXT_WRITTEN_STATUS : TEXT_LOST_STATUS);
  // A process end that returned leaves nothing sound to go on with.
  std::abort();
}

}  // namespace startup
