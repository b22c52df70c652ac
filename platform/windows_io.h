#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/platform_services.h"

// The handle operations behind the Windows services, taking the handle explicitly so that
// tests can run them on pipes and files of their own. Only the system services and their
// tests include this.
namespace platform::detail {

// A standard handle as start-up classifies it: no handle (nullptr) is a character device.
struct StandardHandle {
  HANDLE handle = nullptr;
  DeviceKind kind = DeviceKind::CHARACTER;
};

// Classifies `handle` by GetFileType: 2 is a character device, 3 a pipe, 0 (or no handle at
// all) a character device without a handle, any other type a disk file.
StandardHandle classify_handle(HANDLE handle);

// One ReadFile of at most `capacity` bytes: the byte count, 0 at the end of the input (also
// ERROR_BROKEN_PIPE, the writing end of a pipe closed), READ_FAILED on any other failure or
// without a handle. A capacity of 0 or less reads nothing and returns 0.
int32_t read_handle(HANDLE handle, uint8_t* buffer, int32_t capacity);

// On a console in line mode, reads the rest of the typed line that the last read cut short and
// drops it, through its LF: the console holds that rest and hands it over without waiting, and
// it is not left for the next program that reads the console. On anything else (the null
// device, no handle, a console in another mode) nothing happens.
void discard_console_line(HANDLE handle);

// The write failure a WriteFile error number means: full disk 6422, access denied and lock
// violation 6421, a pipe whose reader has gone a broken pipe (Windows says ERROR_NO_DATA, the
// pipe is being closed; Wine ERROR_PIPE_NOT_CONNECTED), the rest ignored.
WriteError write_error_for(DWORD error);

// Writes all `count` bytes with WriteFile, repeating partial writes. A success with nothing
// written counts as DEVICE_FULL; without a handle the write fails as OTHER. A count of 0 or
// less writes nothing and succeeds without calling the system.
WriteResult write_handle(HANDLE handle, const uint8_t* bytes, int32_t count);

}  // namespace platform::detail
