#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "platform/platform_services.h"
#include "platform/posix_io.h"
#include "platform/posix_system_call.h"

#if defined(DOLLAR_EURO_COVERAGE)
// gcov's run-time: writes the counts gathered so far (in the coverage build only).
extern "C" void __gcov_dump();
#endif

namespace platform {

inline constexpr uint8_t LINE_FEED = 10;
inline constexpr uint8_t CARRIAGE_RETURN = 13;

// Bytes one read takes while the rest of a typed line is dropped.
inline constexpr int32_t DISCARD_CHUNK = 256;

// Descriptors 0, 1 and 2.
inline constexpr int32_t STANDARD_DESCRIPTOR_COUNT = STANDARD_ERROR + 1;

// True when a call failed only because its non-blocking descriptor was not ready.
static bool would_block(int error_number) {
  return error_number == EAGAIN || error_number == EWOULDBLOCK;
}

// Waits, as a blocking call would have, until `descriptor` is ready for `events`. False when
// it cannot be waited for; errno then tells why.
static bool wait_until_ready(int32_t descriptor, short events) {
  pollfd watched{descriptor, events, 0};
  int ready = 0;
  do {
    ready = ::poll(&watched, 1, -1);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// The rest of a read whose first call returned the error `failed`: made again while a signal
// interrupts it or a non-blocking descriptor has nothing yet, for which it waits as a blocking
// read would. On failure errno tells why. Out of line, so that the common case of one read
// that succeeds pays for none of it.
[[gnu::noinline]] static ssize_t read_again(int32_t descriptor, uint8_t* buffer, int32_t capacity,
                                            ssize_t failed) {
  ssize_t result = failed;
  do {
    errno = static_cast<int>(-result);
    if (errno != EINTR && (!would_block(errno) || !wait_until_ready(descriptor, POLLIN))) {
      return -1;
    }
    result = read_call(descriptor, buffer, static_cast<size_t>(capacity));
  } while (result < 0);
  return result;
}

// One read(), made again while a signal interrupts it or a non-blocking descriptor has nothing
// yet; then it waits for input as a blocking read would. On failure errno tells why.
static ssize_t read_once(int32_t descriptor, uint8_t* buffer, int32_t capacity) {
  const ssize_t count = read_call(descriptor, buffer, static_cast<size_t>(capacity));
  return count >= 0 ? count : read_again(descriptor, buffer, capacity, count);
}

namespace detail {

DeviceKind classify_descriptor(int32_t descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    // Only EBADF says the descriptor is not open. A sandbox that denies fstat leaves the
    // question to isatty, and anything but a terminal is read and written as a pipe is.
    return errno == EBADF || descriptor_is_terminal(descriptor) ? DeviceKind::CHARACTER
                                                                : DeviceKind::PIPE;
  }
  if (S_ISCHR(status.st_mode)) {
    return DeviceKind::CHARACTER;
  }
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    return DeviceKind::PIPE;
  }
  return DeviceKind::DISK;
}

bool descriptor_is_open(int32_t descriptor) {
  // A sandbox may deny the question itself: only EBADF says that the descriptor is not open.
  return ::fcntl(descriptor, F_GETFL) != -1 || errno != EBADF;
}

bool descriptor_is_terminal(int32_t descriptor) {
  return ::isatty(descriptor) == 1;
}

int32_t read_plain(int32_t descriptor, uint8_t* buffer, int32_t capacity) {
  if (capacity <= 0) {
    return 0;
  }
  const ssize_t count = read_once(descriptor, buffer, capacity);
  if (count < 0) {
    // A socket whose peer reset it has ended, as a pipe whose writer left.
    return errno == ECONNRESET ? 0 : READ_FAILED;
  }
  return static_cast<int32_t>(count);
}

int32_t present_terminal_chunk(uint8_t* buffer, int32_t count, int32_t capacity,
                               TerminalState& state) {
  assert(0 <= count && count <= capacity);
  if (count == 0 || buffer[count - 1] != LINE_FEED) {
    return count;
  }
  buffer[count - 1] = CARRIAGE_RETURN;
  if (count == capacity) {
    state.held_line_feed = true;
    return count;
  }
  buffer[count] = LINE_FEED;
  return count + 1;
}

int32_t read_terminal(int32_t descriptor, uint8_t* buffer, int32_t capacity, TerminalState& state) {
  if (capacity <= 0) {
    return 0;
  }
  if (state.held_line_feed) {
    state.held_line_feed = false;
    buffer[0] = LINE_FEED;
    return 1;
  }
  const int32_t count = read_plain(descriptor, buffer, capacity);
  if (count == READ_FAILED && errno == EIO) {
    // A terminal that has hung up has no more input to give.
    return 0;
  }
  if (count <= 0) {
    return count;
  }
  return present_terminal_chunk(buffer, count, capacity, state);
}

void discard_typed_line(int32_t descriptor, TerminalState& state) {
  if (state.held_line_feed) {
    state.held_line_feed = false;
    return;
  }
  // A canonical read hands over at most one line, so the LF ends the last read made here.
  std::array<uint8_t, DISCARD_CHUNK> scratch{};
  for (;;) {
    pollfd watched{descriptor, POLLIN, 0};
    if (::poll(&watched, 1, 0) <= 0 || (watched.revents & POLLIN) == 0) {
      return;
    }
    const ssize_t count = read_once(descriptor, scratch.data(), DISCARD_CHUNK);
    if (count <= 0 || scratch[static_cast<size_t>(count - 1)] == LINE_FEED) {
      return;
    }
  }
}

WriteError write_error_for(int error_number, bool descriptor_open) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return WriteError::DEVICE_FULL;
    case EACCES:
    case EPERM:
      return WriteError::ACCESS_DENIED;
    case EBADF:
      return descriptor_open ? WriteError::ACCESS_DENIED : WriteError::OTHER;
    case EPIPE:
      return WriteError::BROKEN_PIPE;
    default:
      return WriteError::OTHER;
  }
}

// True when a write that made no progress may be made again: a signal interrupted it, or its
// non-blocking descriptor was full and is ready now.
static bool may_repeat_write(ssize_t written, int32_t descriptor) {
  return written < 0 && (written == -EINTR || (would_block(static_cast<int>(-written)) &&
                                               wait_until_ready(descriptor, POLLOUT)));
}

// The rest of a write whose first call, which returned `written`, did not complete it. Out of
// line, so that the common case of one complete write pays for none of it.
[[gnu::noinline]] static WriteResult finish_write(int32_t descriptor, const uint8_t* bytes,
                                                  int32_t count, ssize_t written) {
  WriteResult result;
  for (;;) {
    if (written > 0) {
      result.written += static_cast<int32_t>(written);
      if (result.written == count) {
        return result;
      }
    } else if (!may_repeat_write(written, descriptor)) {
      // No progress: a device that takes no byte counts as full.
      result.error = written == 0 ? WriteError::DEVICE_FULL
                                  : write_error_for(static_cast<int>(-written),
                                                    descriptor_is_open(descriptor));
      return result;
    }
    written =
        write_call(descriptor, bytes + result.written, static_cast<size_t>(count - result.written));
  }
}

WriteResult write_all(int32_t descriptor, const uint8_t* bytes, int32_t count) {
  if (count <= 0) {
    return {};
  }
  const ssize_t written = write_call(descriptor, bytes, static_cast<size_t>(count));
  if (written == count) {
    return {count, WriteError::NONE};
  }
  return finish_write(descriptor, bytes, count, written);
}

}  // namespace detail

namespace {

// What the services learn about a standard descriptor when it is first used, and the
// terminal presentation state of its reads.
struct StandardDescriptor {
  // Known, and no terminal: read as it is. One flag, so that the usual read looks at one byte.
  bool read_as_it_is = false;
  bool known = false;
  DeviceKind kind = DeviceKind::CHARACTER;
  bool terminal = false;
  detail::TerminalState terminal_state;
};

// The services on the operating system. Descriptors 0, 1 and 2 are classified once, at their
// first use; reads of a standard descriptor that is a terminal are presented as a console
// presents them. Other descriptors are looked at afresh on every call and read as they are.
class SystemServices final : public PlatformServices {
 public:
  DeviceKind classify(int32_t descriptor) override {
    const StandardDescriptor* standard = standard_descriptor(descriptor);
    return standard != nullptr ? standard->kind : detail::classify_descriptor(descriptor);
  }

  int32_t read(int32_t descriptor, uint8_t* buffer, int32_t capacity) override {
    if (descriptor >= 0 && descriptor < STANDARD_DESCRIPTOR_COUNT) {
      const StandardDescriptor& standard = standard_descriptors_[static_cast<size_t>(descriptor)];
      if (!standard.read_as_it_is) {
        return read_standard(descriptor, buffer, capacity);
      }
    }
    return detail::read_plain(descriptor, buffer, capacity);
  }

  void discard_typed_line(int32_t descriptor) override {
    StandardDescriptor* standard = standard_descriptor(descriptor);
    if (standard != nullptr && standard->terminal) {
      detail::discard_typed_line(descriptor, standard->terminal_state);
    }
  }

  WriteResult write(int32_t descriptor, const uint8_t* bytes, int32_t count) override {
    return detail::write_all(descriptor, bytes, count);
  }

  [[noreturn]] void exit_process(int32_t status) override {
#if defined(DOLLAR_EURO_COVERAGE)
    // _exit writes nothing: the coverage build's counts are written here first, on every way
    // out, the trap handler's included.
    __gcov_dump();
#endif
    ::_exit(status);
  }

 private:
  // The state of a standard descriptor, learnt now if this is its first use; nullptr for
  // any other descriptor.
  StandardDescriptor* standard_descriptor(int32_t descriptor) {
    if (descriptor < 0 || descriptor >= STANDARD_DESCRIPTOR_COUNT) {
      return nullptr;
    }
    StandardDescriptor& standard = standard_descriptors_[static_cast<size_t>(descriptor)];
    if (!standard.known) {
      standard.kind = detail::classify_descriptor(descriptor);
      // Only a character device can be a terminal: a file or a pipe costs no question.
      standard.terminal =
          standard.kind == DeviceKind::CHARACTER && detail::descriptor_is_terminal(descriptor);
      standard.known = true;
      standard.read_as_it_is = !standard.terminal;
    }
    return &standard;
  }

  // read of a standard descriptor at its first use or of a terminal. Out of line, so that the
  // usual read of a file or a pipe saves no registers for it.
  [[gnu::noinline]] int32_t read_standard(int32_t descriptor, uint8_t* buffer, int32_t capacity) {
    StandardDescriptor& standard = *standard_descriptor(descriptor);
    if (standard.terminal) {
      return detail::read_terminal(descriptor, buffer, capacity, standard.terminal_state);
    }
    return detail::read_plain(descriptor, buffer, capacity);
  }

  std::array<StandardDescriptor, STANDARD_DESCRIPTOR_COUNT> standard_descriptors_{};
};

}  // namespace

PlatformServices& system_services() {
  static SystemServices instance;
  return instance;
}

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool collect_process_blocks(char** arguments, char** environment) {
  return arguments != nullptr && environment != nullptr;
}

}  // namespace platform
