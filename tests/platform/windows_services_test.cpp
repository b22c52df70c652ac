/*
 * Runs the handle functions of the platform layer against real system objects: anonymous pipes, a
 * temporary file and the NUL device. Classification comes first, then reading, then writing.
 * Handle and Pipe close what they own at the end of a test, while temporary_file returns a raw
 * handle that the caller has to wrap. Some tests close one end of a pipe early to bring about the
 * end of input or a broken pipe.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform_services.h"
#include "platform/windows_io.h"

namespace {

using platform::DeviceKind;
using platform::WriteError;
using platform::detail::classify_handle;
using platform::detail::read_handle;
using platform::detail::write_handle;

// Owns one handle and closes it.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  void reset() {
    // Both values stand for no handle: CreateFileA fails with INVALID_HANDLE_VALUE, while a handle
    // that was not set or was already reset is null.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
    // Clearing the value lets the destructor run after an explicit reset() without closing the
    // handle twice.
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// An anonymous pipe, as a parent process passes one for a standard handle.
struct Pipe {
  Pipe() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // A fatal ASSERT returns from its function, which GoogleTest does not allow in a constructor,
    // so this is an EXPECT.
    EXPECT_NE(::CreatePipe(&read_end, &write_end, nullptr, 0), 0);
    reader = std::make_unique<Handle>(read_end);
    writer = std::make_unique<Handle>(write_end);
  }
  // Separate owners let a test close one end while the other stays open. Tests call reset() on the
  // Handle, not on the pointer, so get() can still be called afterwards.
  std::unique_ptr<Handle> reader;
  std::unique_ptr<Handle> writer;
};

// A temporary file holding `bytes`, opened with `access`; deleted when closed.
HANDLE temporary_file(const std::string& bytes, DWORD access) {
  std::array<char, MAX_PATH> directory{};
  std::array<char, MAX_PATH> path{};
  EXPECT_NE(::GetTempPathA(static_cast<DWORD>(directory.size()), directory.data()), 0u);
  // With 0 as the number the system picks an unused name and creates the file, so the open below
  // must accept an existing file, as CREATE_ALWAYS does.
  EXPECT_NE(::GetTempFileNameA(directory.data(), "de", 0, path.data()), 0u);
  HANDLE file = ::CreateFileA(path.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  if (!bytes.empty()) {
    EXPECT_NE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr),
              0);
  }
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  if (access == (GENERIC_READ | GENERIC_WRITE)) {
    return file;
  }
  // The narrower handle is a duplicate, not a second open: share mode 0 would refuse that, and
  // closing first would delete the file. The duplicate refers to the same open file, so the file
  // outlives the CloseHandle below and goes when the returned handle is closed.
  HANDLE reopened = nullptr;
  EXPECT_NE(::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &reopened, access,
                              FALSE, 0),
            0);
  ::CloseHandle(file);
  return reopened;
}

TEST(WindowsClassification, FileTypeGivesTheDeviceKind) {
  Pipe pipe;
  EXPECT_EQ(::GetFileType(pipe.reader->get()), static_cast<DWORD>(FILE_TYPE_PIPE));
  EXPECT_EQ(classify_handle(pipe.reader->get()).kind, DeviceKind::PIPE);
  EXPECT_EQ(classify_handle(pipe.writer->get()).kind, DeviceKind::PIPE);

  Handle file(temporary_file("d\r\n", GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(::GetFileType(file.get()), static_cast<DWORD>(FILE_TYPE_DISK));
  EXPECT_EQ(classify_handle(file.get()).kind, DeviceKind::DISK);
  EXPECT_EQ(classify_handle(file.get()).handle, file.get());

  // The null device is a character device.
  Handle null_device(
      ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_EQ(classify_handle(null_device.get()).kind, DeviceKind::CHARACTER);
  EXPECT_EQ(classify_handle(null_device.get()).handle, null_device.get());
}

// Null and INVALID_HANDLE_VALUE both come out with a null handle, so users of the result have a
// single value to test for.
TEST(WindowsClassification, NoHandleIsACharacterDeviceWithoutHandle) {
  for (HANDLE missing : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    const platform::detail::StandardHandle standard = classify_handle(missing);
    EXPECT_EQ(standard.kind, DeviceKind::CHARACTER);
    EXPECT_EQ(standard.handle, nullptr);
  }
}

TEST(WindowsRead, PipeHandsOverWhatWasWrittenAndEndsWithBrokenPipe) {
  Pipe pipe;
  DWORD written = 0;
  ASSERT_NE(::WriteFile(pipe.writer->get(), "d\r\n12", 5, &written, nullptr), 0);
  std::array<uint8_t, 132> buffer{};
  // The request is for 132 bytes but 5 are waiting: the read returns those 5 rather than waiting
  // for a full buffer, and CR and LF are kept.
  EXPECT_EQ(read_handle(pipe.reader->get(), buffer.data(), 132), 5);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "d\r\n12");
  pipe.writer->reset();
  // The system's answer at the end of a pipe is error 109, which counts as the end.
  DWORD count = 0;
  // GetLastError must follow this call directly, since a later system call may replace the error.
  EXPECT_EQ(::ReadFile(pipe.reader->get(), buffer.data(), 132, &count, nullptr), 0);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(read_handle(pipe.reader->get(), buffer.data(), 132), 0);
}

TEST(WindowsRead, FileIsReadAsStoredUpToItsEnd) {
  // Ten bytes, with CR LF pairs and a 0x1A between them. A C runtime text-mode read would fold the
  // pairs and stop at 0x1A; here all ten come back and the next read gives 0.
  const std::string stored = "e\r\n3E38\x1a\r\n";
  Handle file(temporary_file(stored, GENERIC_READ | GENERIC_WRITE));
  std::array<uint8_t, 132> buffer{};
  ASSERT_EQ(read_handle(file.get(), buffer.data(), 132), static_cast<int32_t>(stored.size()));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + stored.size()), stored);
  EXPECT_EQ(read_handle(file.get(), buffer.data(), 132), 0);
}

TEST(WindowsRead, FailuresAreFailedReads) {
  std::array<uint8_t, 132> buffer{};
  EXPECT_EQ(read_handle(nullptr, buffer.data(), 132), platform::READ_FAILED);
  Pipe pipe;
  // The writing end cannot be read.
  EXPECT_EQ(read_handle(pipe.writer->get(), buffer.data(), 132), platform::READ_FAILED);
  // The pipe is empty and its writer still open, so a read that waited for data would hang. A
  // length of 0 gives 0, not READ_FAILED.
  EXPECT_EQ(read_handle(pipe.reader->get(), buffer.data(), 0), 0);
}

TEST(WindowsWrite, ErrorNumbersMapToTheReportsOfTheRecordLayer) {
  struct Case {
    DWORD error;
    WriteError expected;
  } cases[] = {
      {ERROR_DISK_FULL, WriteError::DEVICE_FULL},
      {ERROR_HANDLE_DISK_FULL, WriteError::DEVICE_FULL},
      {ERROR_ACCESS_DENIED, WriteError::ACCESS_DENIED},
      {ERROR_LOCK_VIOLATION, WriteError::ACCESS_DENIED},
      {ERROR_INVALID_HANDLE, WriteError::OTHER},
      {ERROR_BROKEN_PIPE, WriteError::BROKEN_PIPE},
      {ERROR_NO_DATA, WriteError::BROKEN_PIPE},
      {ERROR_PIPE_NOT_CONNECTED, WriteError::BROKEN_PIPE},
      {ERROR_GEN_FAILURE, WriteError::OTHER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::detail::write_error_for(c.error), c.expected) << c.error;
  }
}

TEST(WindowsWrite, AllBytesArriveUnchanged) {
  Pipe pipe;
  // The record is 28 bytes, which fits the pipe's buffer, so the write can finish before the same
  // thread reads it back.
  const std::string record = "\r\n Enter the amount in euro:";
  const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
  const platform::WriteResult result =
      write_handle(pipe.writer->get(), bytes, static_cast<int32_t>(record.size()));
  EXPECT_EQ(result.error, WriteError::NONE);
  EXPECT_EQ(result.written, static_cast<int32_t>(record.size()));
  std::array<char, 132> buffer{};
  DWORD count = 0;
  ASSERT_NE(::ReadFile(pipe.reader->get(), buffer.data(), 132, &count, nullptr), 0);
  EXPECT_EQ(std::string(buffer.data(), count), record);
}

TEST(WindowsWrite, FailuresKeepTheirKind) {
  const auto* bytes = reinterpret_cast<const uint8_t*>("x");
  // Without a handle the write fails and is ignored by the record layer.
  EXPECT_EQ(write_handle(nullptr, bytes, 1).error, WriteError::OTHER);
  // Nothing to write: success without a call, even without a handle.
  EXPECT_EQ(write_handle(nullptr, bytes, 0).error, WriteError::NONE);
  // A file opened for reading only: access denied.
  Handle read_only(temporary_file("", GENERIC_READ));
  EXPECT_EQ(write_handle(read_only.get(), bytes, 1).error, WriteError::ACCESS_DENIED);
  // A pipe whose reader has gone: ignored.
  Pipe widowed;
  // The writer itself is still a valid handle, so the error comes from the pipe and maps to
  // BROKEN_PIPE, not to OTHER as ERROR_INVALID_HANDLE would.
  widowed.reader->reset();
  EXPECT_EQ(write_handle(widowed.writer->get(), bytes, 1).error, WriteError::BROKEN_PIPE);
}

}  // namespace
