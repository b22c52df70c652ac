#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform_services.h"
#include "platform/windows_io.h"

namespace platform {

inline constexpr uint8_t LINE_FEED = 10;

// Descriptors 0, 1 and 2.
inline constexpr int32_t STANDARD_DESCRIPTOR_COUNT = STANDARD_ERROR + 1;

namespace detail {

StandardHandle classify_handle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return {};
  }
  switch (::GetFileType(handle)) {
    case FILE_TYPE_UNKNOWN:
      return {};
    case FILE_TYPE_CHAR:
      return {handle, DeviceKind::CHARACTER};
    case FILE_TYPE_PIPE:
      return {handle, DeviceKind::PIPE};
    default:
      return {handle, DeviceKind::DISK};
  }
}

int32_t read_handle(HANDLE handle, uint8_t* buffer, int32_t capacity) {
  if (capacity <= 0) {
    return 0;
  }
  if (handle == nullptr) {
    return READ_FAILED;
  }
  DWORD count = 0;
  if (::ReadFile(handle, buffer, static_cast<DWORD>(capacity), &count, nullptr) != 0) {
    return static_cast<int32_t>(count);
  }
  // The writing end of a pipe has closed: the end of the input.
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : READ_FAILED;
}

void discard_console_line(HANDLE handle) {
  DWORD mode = 0;
  if (handle == nullptr || ::GetConsoleMode(handle, &mode) == 0 ||
      (mode & ENABLE_LINE_INPUT) == 0) {
    return;
  }
  std::array<uint8_t, 132> rest{};
  DWORD count = 0;
  while (::ReadFile(handle, rest.data(), static_cast<DWORD>(rest.size()), &count, nullptr) != 0 &&
         count > 0 && rest[count - 1] != LINE_FEED) {
  }
}

WriteError write_error_for(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return WriteError::DEVICE_FULL;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
      return WriteError::ACCESS_DENIED;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return WriteError::BROKEN_PIPE;
    default:
      return WriteError::OTHER;
  }
}

WriteResult write_handle(HANDLE handle, const uint8_t* bytes, int32_t count) {
  WriteResult result;
  if (count <= 0) {
    return result;
  }
  if (handle == nullptr) {
    result.error = WriteError::OTHER;
    return result;
  }
  while (result.written < count) {
    DWORD written = 0;
    if (::WriteFile(handle, bytes + result.written, static_cast<DWORD>(count - result.written),
                    &written, nullptr) == 0) {
      result.error = write_error_for(::GetLastError());
      break;
    }
    if (written == 0) {
      // Success with nothing written: the device is full.
      result.error = WriteError::DEVICE_FULL;
      break;
    }
    result.written += static_cast<int32_t>(written);
  }
  return result;
}

}  // namespace detail

namespace {

// The standard handle of a descriptor, as GetStdHandle numbers them.
constexpr std::array<DWORD, STANDARD_DESCRIPTOR_COUNT> STANDARD_HANDLE_IDS = {
    STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// The services on Windows. Descriptors 0, 1 and 2 are the standard handles, classified once,
// at their first use; a descriptor without a usable handle counts as a character device and
// its transfers fail. A console hands over one typed line per read itself.
class SystemServices final : public PlatformServices {
 public:
  DeviceKind classify(int32_t descriptor) override { return standard(descriptor).kind; }

  int32_t read(int32_t descriptor, uint8_t* buffer, int32_t capacity) override {
    return detail::read_handle(standard(descriptor).handle, buffer, capacity);
  }

  void discard_typed_line(int32_t descriptor) override {
    const detail::StandardHandle& typed = standard(descriptor);
    if (typed.kind == DeviceKind::CHARACTER) {
      detail::discard_console_line(typed.handle);
    }
  }

  WriteResult write(int32_t descriptor, const uint8_t* bytes, int32_t count) override {
    return detail::write_handle(standard(descriptor).handle, bytes, count);
  }

  [[noreturn]] void exit_process(int32_t status) override {
    ::ExitProcess(static_cast<UINT>(status));
  }

 private:
  // The handle and kind of a standard descriptor, learnt now if this is its first use; no
  // handle for any other descriptor.
  const detail::StandardHandle& standard(int32_t descriptor) {
    static const detail::StandardHandle none{};
    if (descriptor < 0 || descriptor >= STANDARD_DESCRIPTOR_COUNT) {
      return none;
    }
    const auto index = static_cast<size_t>(descriptor);
    if (!known_[index]) {
      handles_[index] = detail::classify_handle(::GetStdHandle(STANDARD_HANDLE_IDS[index]));
      known_[index] = true;
    }
    return handles_[index];
  }

  std::array<bool, STANDARD_DESCRIPTOR_COUNT> known_{};
  std::array<detail::StandardHandle, STANDARD_DESCRIPTOR_COUNT> handles_{};
};

}  // namespace

PlatformServices& system_services() {
  static SystemServices instance;
  return instance;
}

void prepare_process() {
  // A write to a pipe whose reader has gone fails with an error of its own: nothing to do.
}

bool collect_process_blocks(char** /*arguments*/, char** /*environment*/) {
  if (::GetCommandLineA() == nullptr) {
    return false;
  }
  char* environment = ::GetEnvironmentStrings();
  if (environment == nullptr) {
    return false;
  }
  ::FreeEnvironmentStringsA(environment);
  return true;
}

}  // namespace platform
