#pragma once

#include <cstdint>

// The operating-system services the console library relies on. The engine never calls the
// operating system itself: start-up hands it the system implementation, tests a fake one.
// Whoever is handed the services keeps a reference; nothing looks them up by name.
namespace platform {

inline constexpr int32_t STANDARD_INPUT = 0;
inline constexpr int32_t STANDARD_OUTPUT = 1;
inline constexpr int32_t STANDARD_ERROR = 2;

// How a standard descriptor is connected. A closed descriptor counts as a character device.
enum class DeviceKind { CHARACTER, PIPE, DISK };

// Result of a read: the byte count, 0 at the end of the input, READ_FAILED on failure.
inline constexpr int32_t READ_FAILED = -1;

// Why a write stopped short of its count.
enum class WriteError {
  NONE,           // everything was written
  DEVICE_FULL,    // no space left on the device, quota exhausted or file-size limit reached
  ACCESS_DENIED,  // the descriptor is open but not for writing, or writing is not permitted
  BROKEN_PIPE,    // the reader of the pipe or socket has gone
  OTHER,          // closed descriptor, I/O error and the rest
};

struct WriteResult {
  int32_t written = 0;
  WriteError error = WriteError::NONE;
};

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // Classification of descriptor 0, 1 or 2.
  virtual DeviceKind classify(int32_t descriptor) = 0;

  // One read of at most `capacity` bytes. On an interactive terminal one call hands over one
  // typed line ending in CR LF, as a console presents it.
  virtual int32_t read(int32_t descriptor, uint8_t* buffer, int32_t capacity) = 0;

  // On a terminal: drops what is left of the line being typed, through its line end, so that
  // nothing of it stays queued for the next reader; waits for nothing that was not typed yet.
  // Elsewhere there is no typed line and nothing happens.
  virtual void discard_typed_line(int32_t /*descriptor*/) {}

  // Writes all `count` bytes unless an error stops it; bytes arrive unchanged.
  virtual WriteResult write(int32_t descriptor, const uint8_t* bytes, int32_t count) = 0;

  // Ends the process with `status`; nothing of the program runs afterwards.
  [[noreturn]] virtual void exit_process(int32_t status) = 0;
};

// The implementation on the operating system.
PlatformServices& system_services();

// Prepares the process for the system services; start-up calls it before anything else. A
// write to a pipe whose reader has gone then fails (a BROKEN_PIPE write error), and a write beyond
// the file-size limit fails as a full device, instead of ending the process by a signal.
void prepare_process();

// Takes the process's command line and environment block, which the program does not use;
// false when either is missing. `arguments` and `environment` are those the entry point was
// given (Windows asks the system for its own).
bool collect_process_blocks(char** arguments, char** environment);

}  // namespace platform
