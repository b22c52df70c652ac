/*
 * Plays the console for a program under fuzzing: reads hand out the input in the shapes of a
 * terminal, pipe or file, writes are logged, and the process end becomes an exception. The calls
 * share flags for the end of input, the start of a report and the exit; each later call is checked
 * against them, and a breach aborts the run. When a buffer has been announced, a read opens it,
 * fills it and can then poison the part it did not fill.
 */
#include "fuzz/fuzz_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define FUZZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define FUZZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef FUZZ_POISON
// Without AddressSanitizer the macros do nothing but use their arguments.
#define FUZZ_POISON(address, size) ((void)(address), (void)(size))
#define FUZZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace fuzz {

static constexpr uint8_t LINE_FEED = '\n';
static constexpr uint8_t CARRIAGE_RETURN = '\r';
static constexpr std::string_view CONSOLE_LINE_END = "\r\n";

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// The limit is raised to at least 1: with 0, a pipe read would return 0 while bytes are left,
// which read takes for the end of the input.
FuzzConsole::FuzzConsole(const uint8_t* input, size_t size, InputKind kind, int32_t chunk_limit,
                         bool output_is_terminal)
    : input_(input),
      size_(size),
      kind_(kind),
      chunk_limit_(std::max(chunk_limit, 1)),
      output_is_terminal_(output_is_terminal) {}

void FuzzConsole::expect_reads_into(uint8_t* buffer, int32_t capacity, bool poison_tail) {
  expected_buffer_ = buffer;
  expected_capacity_ = capacity;
  poison_tail_ = poison_tail;
}

// The poison marks the caller's memory and no destructor here lifts it, so this is needed before
// the buffer is used for anything else after the last read.
void FuzzConsole::unpoison_buffer() const {
  if (expected_buffer_ != nullptr) {
    FUZZ_UNPOISON(expected_buffer_, static_cast<size_t>(expected_capacity_));
  }
}

std::string FuzzConsole::output(int32_t descriptor) const {
  std::string joined;
  for (const WriteCall& call : writes_) {
    if (call.descriptor == descriptor) {
      joined += call.bytes;
    }
  }
  return joined;
}

platform::DeviceKind FuzzConsole::classify(int32_t descriptor) {
  if (descriptor == platform::STANDARD_INPUT) {
    switch (kind_) {
      case InputKind::TERMINAL:
        return platform::DeviceKind::CHARACTER;
      case InputKind::PIPE:
        return platform::DeviceKind::PIPE;
      case InputKind::FILE:
      case InputKind::FAILING_FILE:
        return platform::DeviceKind::DISK;
    }
  }
  if (descriptor == platform::STANDARD_OUTPUT) {
    return output_is_terminal_ ? platform::DeviceKind::CHARACTER : platform::DeviceKind::PIPE;
  }
  return platform::DeviceKind::PIPE;
}

int32_t FuzzConsole::next_chunk(uint8_t* buffer, int32_t capacity) {
  const size_t room = static_cast<size_t>(capacity);
  const size_t left = size_ - consumed_;
  if (kind_ == InputKind::TERMINAL) {
    // Equal when the line is used up, and also before the first read, when both are 0.
    if (terminal_taken_ == terminal_line_.size()) {
      if (left == 0) {
        return 0;
      }
      // One typed line: Enter is presented as CR LF, a CR typed right before it is dropped.
      // A last line without Enter (end of input typed after text) comes without a line end.
      const uint8_t* start = input_ + consumed_;
      const auto* feed = static_cast<const uint8_t*>(std::memchr(start, LINE_FEED, left));
      if (feed == nullptr) {
        terminal_line_.assign(reinterpret_cast<const char*>(start), left);
        consumed_ = size_;
      } else {
        size_t length = static_cast<size_t>(feed - start);
        // Counts the line feed and a CR before it as consumed, although the CR is dropped below.
        // For "ab\r\n" the length is 3, 4 bytes are consumed and the length falls to 2. An empty
        // line still yields CR LF, so it cannot look like the end of the input.
        consumed_ += length + 1;
        if (length > 0 && start[length - 1] == CARRIAGE_RETURN) {
          --length;
        }
        terminal_line_.assign(reinterpret_cast<const char*>(start), length);
        terminal_line_ += CONSOLE_LINE_END;
      }
      terminal_taken_ = 0;
    }
    // A line longer than the read hands out the rest on the following reads.
    const size_t count = std::min(room, terminal_line_.size() - terminal_taken_);
    // With room for 4 bytes, "hello" and its CR LF go out as 4 bytes, then 3.
    std::memcpy(buffer, terminal_line_.data() + terminal_taken_, count);
    terminal_taken_ += count;
    return static_cast<int32_t>(count);
  }
  if (left == 0) {
    return kind_ == InputKind::FAILING_FILE ? platform::READ_FAILED : 0;
  }
  size_t count = std::min(room, left);
  if (kind_ == InputKind::PIPE) {
    count = std::min(count, static_cast<size_t>(chunk_limit_));
  }
  std::memcpy(buffer, input_ + consumed_, count);
  consumed_ += count;
  return static_cast<int32_t>(count);
}

int32_t FuzzConsole::read(int32_t descriptor, uint8_t* buffer, int32_t capacity) {
  check(!exited_, "read after the process ended");
  check(!report_started_, "read after a report began");
  check(!input_ended_, "read after a read gave the end of the input or failed");
  check(descriptor == platform::STANDARD_INPUT, "read of a descriptor other than 0");
  check(capacity > 0, "read of no bytes");
  if (expected_buffer_ != nullptr) {
    check(buffer == expected_buffer_ && capacity == expected_capacity_,
          "read into another buffer than the input record's");
    // Must precede next_chunk, whose copy would otherwise hit the bytes poisoned after the
    // previous read.
    unpoison_buffer();
  }
  const int32_t count = next_chunk(buffer, capacity);
  // Beyond this bound, size_ - consumed_ would wrap around to a huge count.
  check(consumed_ <= size_, "handed out bytes beyond the input");
  if (count <= 0) {
    input_ended_ = true;
  }
  if (poison_tail_ && count >= 0 && count + 1 < capacity) {
    // With capacity 10 and 3 bytes read, byte 3 stays open and the 6 bytes from 4 to 9 are
    // poisoned. The test for count >= 0 keeps a negative result out of this arithmetic.
    FUZZ_POISON(buffer + count + 1, static_cast<size_t>(capacity - count - 1));
  }
  return count;
}

platform::WriteResult FuzzConsole::write(int32_t descriptor, const uint8_t* bytes, int32_t count) {
  check(!exited_, "write after the process ended");
  check(descriptor == platform::STANDARD_OUTPUT || descriptor == platform::STANDARD_ERROR,
        "write to a descriptor other than 1 or 2");
  check(count >= 0, "write of a negative count");
  const std::string data(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  if (descriptor == platform::STANDARD_ERROR) {
    // Even an empty write to standard error starts the report. Standard output is still accepted
    // afterwards, but is also collected separately, while any further read fails the run.
    report_started_ = true;
  } else if (report_started_) {
    output_after_report_ += data;
  }
  writes_.push_back(WriteCall{descriptor, data});
  // Every write succeeds in full; short writes and write errors are not simulated.
  return {count, platform::WriteError::NONE};
}

void FuzzConsole::exit_process(int32_t status) {
  check(!exited_, "the process ended twice");
  // Set before the throw, so that a read, write or second exit after the target has caught the
  // exception fails the run.
  exited_ = true;
  throw ProcessExit{status};
}

}  // namespace fuzz
