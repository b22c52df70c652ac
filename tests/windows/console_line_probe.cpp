// Reads a typed line longer than one read from the console, drops its rest as the record layer
// does before the overflow report, reads the next typed line, and writes what the two reads
// gave to the file named by its argument: "first <count> then <bytes, CR and LF escaped>".
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform_services.h"

int main(int argument_count, char** arguments) {
  if (argument_count != 2) {
    return 2;
  }
  platform::PlatformServices& services = platform::system_services();
  std::fputs("type now\n", stdout);
  std::fflush(stdout);
  std::array<uint8_t, 132> buffer{};
  const int32_t first = services.read(platform::STANDARD_INPUT, buffer.data(), 132);
  services.discard_typed_line(platform::STANDARD_INPUT);
  const int32_t second = services.read(platform::STANDARD_INPUT, buffer.data(), 132);
  std::string then;
  for (int32_t index = 0; index < second; ++index) {
    const char byte = static_cast<char>(buffer[static_cast<size_t>(index)]);
    then += byte == '\r'   ? std::string("\\r")
            : byte == '\n' ? std::string("\\n")
                           : std::string(1, byte);
  }
  std::FILE* result = std::fopen(arguments[1], "wb");
  if (result == nullptr) {
    return 3;
  }
  std::fprintf(result, "first %d then %s\n", static_cast<int>(first), then.c_str());
  std::fclose(result);
  return 0;
}
