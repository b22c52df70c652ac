#pragma once

#include <string_view>

#include "platform/platform_services.h"

// The two words the program answers instead of running the dialog. Every other command line
// is ignored, as the dialog takes nothing from it.
namespace startup {

// The usage text for a lone "--help", the version and licence for a lone "--version", both
// with LF line ends; empty for any other command line (none, more than one argument, any
// other word).
std::string_view requested_text(int argument_count, const char* const* arguments);

// Writes `text` to standard output through `services` and ends the process with status 0,
// also when the reader of a pipe has gone before it took the text; when standard output cannot
// take all of it otherwise (a full device, a closed descriptor), says so on standard error and
// ends with status 1.
[[noreturn]] void write_requested_text(platform::PlatformServices& services, std::string_view text);

}  // namespace startup
