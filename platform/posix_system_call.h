#pragma once

// The read() and write() system calls of the POSIX layer: each returns the count transferred
// or minus the error number. On x86-64 Linux the call is made here, without the C library's
// wrapper: the system call keeps every register but two, so that the caller of a read or a
// write that completes at once saves nothing around it.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

#if defined(__linux__) && defined(__x86_64__)

inline ssize_t transfer_call(long number, int32_t descriptor, const void* bytes, size_t count) {
  ssize_t result = number;
  asm volatile("syscall"
               : "+a"(result)
               : "D"(descriptor), "S"(bytes), "d"(count)
               : "rcx", "r11", "memory");
  return result;
}

inline ssize_t read_call(int32_t descriptor, uint8_t* buffer, size_t capacity) {
  return transfer_call(SYS_read, descriptor, buffer, capacity);
}

inline ssize_t write_call(int32_t descriptor, const uint8_t* bytes, size_t count) {
  return transfer_call(SYS_write, descriptor, bytes, count);
}

#else

inline ssize_t read_call(int32_t descriptor, uint8_t* buffer, size_t capacity) {
  const ssize_t result = ::read(descriptor, buffer, capacity);
  return result >= 0 ? result : -errno;
}

inline ssize_t write_call(int32_t descriptor, const uint8_t* bytes, size_t count) {
  const ssize_t result = ::write(descriptor, bytes, count);
  return result >= 0 ? result : -errno;
}

#endif

}  // namespace platform
