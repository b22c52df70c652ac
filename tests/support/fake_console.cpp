#include "tests/support/fake_console.h"

#include <algorithm>
#include <cstdio>

#include "listio/unit_record.h"
#include "runtime/termination.h"

namespace test_support {

std::string FakeConsole::output(int32_t descriptor) const {
  std::string joined;
  for (const WriteCall& call : writes_) {
    if (call.descriptor == descriptor) {
      joined += call.bytes;
    }
  }
  return joined;
}

platform::DeviceKind FakeConsole::classify(int32_t descriptor) {
  auto found = kinds_.find(descriptor);
  return found == kinds_.end() ? platform::DeviceKind::CHARACTER : found->second;
}

int32_t FakeConsole::read(int32_t /*descriptor*/, uint8_t* buffer, int32_t capacity) {
  ++read_calls_;
  if (reads_.empty()) {
    return 0;
  }
  Read next = std::move(reads_.front());
  reads_.pop_front();
  if (next.failure) {
    return platform::READ_FAILED;
  }
  const size_t count = std::min(next.bytes.size(), static_cast<size_t>(capacity));
  std::copy_n(next.bytes.begin(), count, buffer);
  if (count < next.bytes.size()) {
    // What did not fit is handed over by the next read, as a device would.
    reads_.push_front(Read{next.bytes.substr(count), false});
  }
  return static_cast<int32_t>(count);
}

platform::WriteResult FakeConsole::write(int32_t descriptor, const uint8_t* bytes, int32_t count) {
  if (count <= 0) {
    return {};
  }
  auto failing = failing_.find(descriptor);
  if (failing != failing_.end()) {
    return {0, failing->second};
  }
  writes_.push_back(WriteCall{
      descriptor, std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count))});
  return {count, platform::WriteError::NONE};
}

void FakeConsole::exit_process(int32_t status) {
  throw ProcessExit{status};
}

void ConsoleTest::use_console(platform::DeviceKind input, platform::DeviceKind output) {
  console = FakeConsole{};
  console.set_kind(0, input);
  console.set_kind(1, output);
  console.set_kind(2, platform::DeviceKind::PIPE);
  platform::install_services(console);
  runtime::detail::reset_termination_state();
  listio::console_units = listio::make_console_units(input == platform::DeviceKind::CHARACTER,
                                                     output == platform::DeviceKind::CHARACTER,
                                                     input == platform::DeviceKind::PIPE);
  runtime::register_exit_handler(runtime::close_units_at_exit);
}

void ConsoleTest::TearDown() {
  runtime::detail::reset_termination_state();
  platform::install_services(platform::system_services());
}

std::string escaped(const std::string& bytes) {
  std::string text;
  for (char raw : bytes) {
    const auto byte = static_cast<unsigned char>(raw);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

}  // namespace test_support
