// The floor of the whole-program throughput benchmark: replays an I/O script from make_session
// with the same read and write calls as dollar-euro makes for redirected streams, and no other
// work. Each record is one write of precomputed bytes; standard input is read in chunks of the
// program's record capacity, only when a line is needed and the last chunk is used up, and a
// line is everything up to the next LF, as the program consumes it. A line may span any number
// of chunks. After a short read from a file an LF is stored, as the program stores one; from a
// pipe (a FIFO or a socket) a short read is only what has arrived so far, and the line goes on
// with the next read.
//
// Usage: throughput_floor SCRIPT_PATH < INPUT > OUTPUT
//
// The script is mapped, not read, so that the only reads and writes are those of the session.
// Exit status 0 at the end of the script; 1 when the input ends early, a call fails or the script
// is malformed.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/session_script.h"
#include "listio/unit_record.h"

namespace {

constexpr int INPUT_DESCRIPTOR = 0;
constexpr int OUTPUT_DESCRIPTOR = 1;
constexpr uint8_t LINE_FEED = 10;
// Constant indices stop below the first operation code.
constexpr size_t MAX_CONSTANTS = bench::OP_TAKE_LINE;

struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Standard input as the program's record buffer holds it: the bytes of the last read, with an
// LF stored after a short read from a file that does not end in one.
class LineReader {
 public:
  explicit LineReader(bool from_pipe) : from_pipe_(from_pipe) {}

  // Consumes one line, reading further chunks while the line goes on; false at the end of the
  // input or on a failed read. On a pipe the end of the input ends a line already begun.
  bool take_line() {
    for (bool begun = false;; begun = true) {
      if (position_ > last_) {
        const ssize_t count = read_chunk();
        if (count <= 0) {
          return from_pipe_ && begun && count == 0;
        }
      }
      const size_t available = static_cast<size_t>(last_ - position_ + 1);
      const void* line_feed =
          std::memchr(&buffer_[static_cast<size_t>(position_)], LINE_FEED, available);
      if (line_feed != nullptr) {
        position_ =
            static_cast<int32_t>(static_cast<const uint8_t*>(line_feed) - buffer_.data()) + 1;
        return true;
      }
      position_ = last_ + 1;
    }
  }

 private:
  // One read into the buffer; the count it returned, 0 at the end of the input.
  ssize_t read_chunk() {
    ssize_t count = 0;
    do {
      count = ::read(INPUT_DESCRIPTOR, buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
      return count;
    }
    position_ = 0;
    last_ = static_cast<int32_t>(count) - 1;
    if (!from_pipe_ && count < listio::RECORD_CAPACITY &&
        buffer_[static_cast<size_t>(last_)] != LINE_FEED) {
      ++last_;
      buffer_[static_cast<size_t>(last_)] = LINE_FEED;
    }
    return count;
  }

  bool from_pipe_;
  std::array<uint8_t, listio::RECORD_CAPACITY> buffer_{};
  int32_t position_ = 0;
  int32_t last_ = -1;
};

// True when standard input is a pipe, a FIFO or a socket.
bool input_is_pipe() {
  struct stat status {};
  return ::fstat(INPUT_DESCRIPTOR, &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Writes all the bytes, one write while none is cut short, as the program does.
bool write_record(Bytes record) {
  size_t written = 0;
  while (written < record.size) {
    const ssize_t count = ::write(OUTPUT_DESCRIPTOR, record.data + written, record.size - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    written += static_cast<size_t>(count);
  }
  return true;
}

// The whole script file, mapped read-only; empty when it cannot be mapped.
Bytes map_script(const char* path) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return {};
  }
  struct stat status {};
  Bytes script;
  if (::fstat(descriptor, &status) == 0 && status.st_size > 0) {
    const size_t size = static_cast<size_t>(status.st_size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    if (mapping != MAP_FAILED) {
      script = {static_cast<const uint8_t*>(mapping), size};
    }
  }
  ::close(descriptor);
  return script;
}

int fail(const char* reason) {
  std::fprintf(stderr, "throughput_floor: %s\n", reason);
  return 1;
}

}  // namespace

int main(int argument_count, char** arguments) {
  if (argument_count != 2) {
    return fail("usage: throughput_floor SCRIPT_PATH < INPUT > OUTPUT");
  }
  const Bytes script = map_script(arguments[1]);
  const std::string_view magic = bench::SCRIPT_MAGIC;
  if (script.size <= magic.size() || std::memcmp(script.data, magic.data(), magic.size()) != 0) {
    return fail("not a session script");
  }
  const uint8_t* next = script.data + magic.size();
  const uint8_t* const end = script.data + script.size;

  std::array<Bytes, MAX_CONSTANTS> constants{};
  const size_t constant_count = *next++;
  if (constant_count > MAX_CONSTANTS) {
    return fail("too many constant records");
  }
  for (size_t i = 0; i < constant_count; ++i) {
    if (next >= end || static_cast<size_t>(end - next) <= *next) {
      return fail("truncated constant record");
    }
    constants[i] = {next + 1, *next};
    next += 1 + *next;
  }

  LineReader input(input_is_pipe());
  while (next < end) {
    const uint8_t operation = *next++;
    if (operation == bench::OP_TAKE_LINE) {
      if (!input.take_line()) {
        return fail("input ended or failed");
      }
      continue;
    }
    Bytes record;
    if (operation == bench::OP_INLINE) {
      if (next >= end || static_cast<size_t>(end - next) <= *next) {
        return fail("truncated record");
      }
      record = {next + 1, *next};
      next += 1 + *next;
    } else if (operation < constant_count) {
      record = constants[operation];
    } else {
      return fail("unknown operation");
    }
    if (!write_record(record)) {
      return fail("write failed");
    }
  }
  return 0;
}
