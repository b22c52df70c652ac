#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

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

// Waits, as a blocking call would have, until `descriptor` is ready for `events`, or may be
// ready: the caller makes its transfer again either way. Where poll cannot wait (no descriptor
// may be watched under a limit of no open files, a sandbox forbids it), a short pause stands in
// for it. Returns the events poll saw, or 0 when it did not see any.
static short wait_until_ready(int32_t descriptor, short events) {
  pollfd watched{descriptor, events, 0};
  for (;;) {
    if (::poll(&watched, 1, -1) >= 0) {
      return watched.revents;
    }
    if (errno != EINTR) {
      constexpr timespec POLL_STAND_IN{0, 1'000'000};
      ::nanosleep(&POLL_STAND_IN, nullptr);
      return 0;
    }
  }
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
    if (would_block(errno)) {
      wait_until_ready(descriptor, POLLIN);
    } else if (errno != EINTR) {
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

size_t KeptInput::line_length() const {
  if (empty()) {
    return 0;
  }
  const uint8_t* const kept = storage_.get() + start_;
  const auto* feed = static_cast<const uint8_t*>(std::memchr(kept, LINE_FEED, size()));
  return feed != nullptr ? static_cast<size_t>(feed - kept) + 1 : 0;
}

int32_t KeptInput::take(uint8_t* buffer, int32_t count) {
  const size_t taken = std::min(size(), static_cast<size_t>(count));
  if (taken == 0) {
    return 0;
  }
  std::memcpy(buffer, storage_.get() + start_, taken);
  start_ += taken;
  return static_cast<int32_t>(taken);
}

uint8_t* KeptInput::room(size_t count) {
  const size_t kept = size();
  if (kept + count > capacity_) {
    std::unique_ptr<uint8_t[]> larger(new (std::nothrow) uint8_t[kept + count]);
    if (larger == nullptr) {
      return nullptr;
    }
    if (kept > 0) {
      std::memcpy(larger.get(), storage_.get() + start_, kept);
    }
    storage_ = std::move(larger);
    capacity_ = kept + count;
  } else if (end_ + count > capacity_) {
    std::memmove(storage_.get(), storage_.get() + start_, kept);
  } else {
    return storage_.get() + end_;
  }
  start_ = 0;
  end_ = kept;
  return storage_.get() + end_;
}

// Whether a terminal reads in canonical mode, and whether a read outside it waits for a byte
// (VMIN above 0). A terminal whose mode cannot be asked is taken as canonical.
struct TerminalMode {
  bool canonical = true;
  bool read_waits = true;
};

static TerminalMode terminal_mode(int32_t descriptor) {
  termios mode{};
  if (::tcgetattr(descriptor, &mode) != 0) {
    return {};
  }
  return {(mode.c_lflag & ICANON) != 0, mode.c_cc[VMIN] > 0};
}

// Waits for keys on a terminal whose reads do not wait for them (VMIN 0); false when it has
// hung up. Where poll cannot wait, a terminal that hung up is known by refusing its mode.
static bool wait_for_keys(int32_t descriptor) {
  const short seen = wait_until_ready(descriptor, POLLIN);
  if (seen == 0) {
    termios mode{};
    return ::tcgetattr(descriptor, &mode) == 0;
  }
  return (seen & POLLHUP) == 0;
}

// Bytes one read of a terminal outside canonical mode may take: as many as a canonical line.
inline constexpr size_t UNCOOKED_READ = 4096;

// A read of a terminal outside canonical mode, one line at a time from what it has given.
static int32_t read_uncooked_terminal(int32_t descriptor, uint8_t* buffer, int32_t capacity,
                                      TerminalState& state, bool read_waits) {
  KeptInput& kept = state.kept;
  const auto whole = static_cast<size_t>(capacity);
  for (;;) {
    const size_t line = kept.line_length();
    if (line > 0 || kept.size() >= whole) {
      const size_t chunk = line > 0 ? std::min(line, whole) : whole;
      const int32_t count = kept.take(buffer, static_cast<int32_t>(chunk));
      return present_terminal_chunk(buffer, count, capacity, state);
    }
    uint8_t* const room = kept.room(UNCOOKED_READ);
    if (room == nullptr) {
      return READ_FAILED;
    }
    const int32_t count = read_plain(descriptor, room, static_cast<int32_t>(UNCOOKED_READ));
    if (count > 0) {
      kept.added(static_cast<size_t>(count));
    } else if (count == 0 && !read_waits && wait_for_keys(descriptor)) {
      // Nothing typed yet: no end of the input.
    } else if (count == 0 || errno == EIO) {
      // Hung up: what was typed of the last line is handed over without a line end, as the
      // end-of-file key would, and the next read is the end of the input.
      return kept.take(buffer, capacity);
    } else {
      return READ_FAILED;
    }
  }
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
  const TerminalMode mode = terminal_mode(descriptor);
  if (!mode.canonical || !state.kept.empty()) {
    return read_uncooked_terminal(descriptor, buffer, capacity, state, mode.read_waits);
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

// The count of bytes `descriptor` holds for reading now, without waiting: in canonical mode
// those of the lines already ended. 0 when it cannot be told.
static int held_for_reading(int32_t descriptor) {
  int held = 0;
  return ::ioctl(descriptor, FIONREAD, &held) == 0 ? held : 0;
}

// The drop of the rest of a line outside canonical mode: through the kept LF, or else all that
// is kept and then what the terminal holds, as far as its LF; what follows that LF is kept.
static void discard_uncooked_line(int32_t descriptor, KeptInput& kept) {
  for (;;) {
    const size_t line = kept.line_length();
    if (line > 0) {
      kept.drop(line);
      return;
    }
    kept.drop(kept.size());
    const int held = held_for_reading(descriptor);
    if (held <= 0) {
      return;
    }
    uint8_t* const room = kept.room(static_cast<size_t>(held));
    const int32_t count = room != nullptr ? read_plain(descriptor, room, held) : READ_FAILED;
    if (count <= 0) {
      return;
    }
    kept.added(static_cast<size_t>(count));
  }
}

void discard_typed_line(int32_t descriptor, TerminalState& state) {
  if (state.held_line_feed) {
    state.held_line_feed = false;
    return;
  }
  if (!state.kept.empty() || !terminal_mode(descriptor).canonical) {
    discard_uncooked_line(descriptor, state.kept);
    return;
  }
  // A canonical read hands over a line only once it has been ended, and at most one. Its rest
  // is held for reading unless the line ended right at the cut (the end-of-file key there);
  // a read that ends in LF, or that is shorter than asked because the end-of-file key ended
  // the line, is its last.
  std::array<uint8_t, DISCARD_CHUNK> scratch{};
  ssize_t count = DISCARD_CHUNK;
  while (count == DISCARD_CHUNK && scratch[DISCARD_CHUNK - 1] != LINE_FEED &&
         held_for_reading(descriptor) > 0) {
    count = read_once(descriptor, scratch.data(), DISCARD_CHUNK);
  }
}

bool delivers_packets(int32_t descriptor) {
  int type = 0;
  socklen_t length = sizeof type;
  return ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
         (type == SOCK_DGRAM || type == SOCK_SEQPACKET);
}

// Room for a datagram of the usual sizes; a larger packet gets room of its size.
inline constexpr size_t PACKET_ROOM = 65536;

// The size of a socket's next packet, waited for as a read would; 0 when it cannot be told
// (the read that follows then meets what stopped the question).
static size_t next_packet_size(int32_t descriptor) {
  for (;;) {
    const ssize_t size = ::recv(descriptor, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    if (size >= 0) {
      return static_cast<size_t>(size);
    }
    if (would_block(errno)) {
      wait_until_ready(descriptor, POLLIN);
    } else if (errno != EINTR) {
      return 0;
    }
  }
}

int32_t read_packets(int32_t descriptor, uint8_t* buffer, int32_t capacity, KeptInput& kept) {
  if (capacity <= 0) {
    return 0;
  }
  if (kept.empty()) {
    const size_t size = std::max(next_packet_size(descriptor), PACKET_ROOM);
    uint8_t* const room = kept.room(size);
    if (room == nullptr) {
      return READ_FAILED;
    }
    const int32_t count = read_plain(descriptor, room, static_cast<int32_t>(size));
    if (count <= 0) {
      return count;
    }
    kept.added(static_cast<size_t>(count));
  }
  return kept.take(buffer, capacity);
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
// non-blocking descriptor was full and has been waited for.
static bool may_repeat_write(ssize_t written, int32_t descriptor) {
  if (written < 0 && would_block(static_cast<int>(-written))) {
    wait_until_ready(descriptor, POLLOUT);
    return true;
  }
  return written == -EINTR;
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
  // A socket that delivers packets, and the rest of the packet read last.
  bool packets = false;
  detail::KeptInput packet_rest;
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
      // Only standard input is read. A file costs no question; a pipe costs one, of which only
      // a socket says yes.
      standard.packets = descriptor == STANDARD_INPUT && standard.kind == DeviceKind::PIPE &&
                         detail::delivers_packets(descriptor);
      standard.read_as_it_is = !standard.terminal && !standard.packets;
    }
    return &standard;
  }

  // read of a standard descriptor at its first use, of a terminal or of packets. Out of line,
  // so that the usual read of a file or a pipe saves no registers for it.
  [[gnu::noinline]] int32_t read_standard(int32_t descriptor, uint8_t* buffer, int32_t capacity) {
    StandardDescriptor& standard = *standard_descriptor(descriptor);
    if (standard.terminal) {
      return detail::read_terminal(descriptor, buffer, capacity, standard.terminal_state);
    }
    if (standard.packets) {
      return detail::read_packets(descriptor, buffer, capacity, standard.packet_rest);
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
