/*
 * Plays the console in memory: reads take chunks from the front of a script, writes go to a log
 * after any set failure has cut them short, and the process end becomes an exception. Each of
 * these calls first checks itself against what came before, through flags for the end of the
 * input, the start of a report and the end of the process. A failed check is recorded but does not
 * stop the call, so the caller still gets a result unless the misuse handler ends the run.
 */
#include "tests/support/fake_console.h"

#include <algorithm>
#include <cfenv>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define FAKE_CONSOLE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define FAKE_CONSOLE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef FAKE_CONSOLE_POISON
// The plain form still evaluates both arguments, so the callers need no conditional code and their
// variables count as used.
#define FAKE_CONSOLE_POISON(address, size) ((void)(address), (void)(size))
#define FAKE_CONSOLE_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace test_support {

void FakeConsole::expect(bool condition, const char* what) {
  if (condition) {
    return;
  }
  if (misuse_.empty()) {
    misuse_ = what;
  }
  if (misuse_handler_ != nullptr) {
    misuse_handler_(what);
  }
}

void FakeConsole::expect_reads_into(uint8_t* buffer, int32_t capacity, bool poison_tail) {
  expected_buffer_ = buffer;
  expected_capacity_ = capacity;
  poison_tail_ = poison_tail;
}

void FakeConsole::unpoison_buffer() const {
  if (expected_buffer_ != nullptr) {
    FAKE_CONSOLE_UNPOISON(expected_buffer_, static_cast<size_t>(expected_capacity_));
  }
}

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

int32_t FakeConsole::read(int32_t descriptor, uint8_t* buffer, int32_t capacity) {
  ++read_calls_;
  expect(!exited_, "read after the process ended");
  expect(!report_started_, "read after a report began");
  expect(!input_ended_, "read after a read gave the end of the input or failed");
  expect(descriptor == platform::STANDARD_INPUT, "read of a descriptor other than 0");
  expect(capacity > 0, "read of no bytes");
  if (expected_buffer_ != nullptr) {
    expect(buffer == expected_buffer_ && capacity == expected_capacity_,
           "read into another buffer than the input record's");
    // The tail poisoned after the previous read must be opened before the copy below stores into
    // it.
    unpoison_buffer();
  }
  int32_t count = 0;
  if (reads_.empty()) {
    input_ended_ = true;
  } else {
    Read next = std::move(reads_.front());
    reads_.pop_front();
    if (next.failure) {
      input_ended_ = true;
      count = platform::READ_FAILED;
    } else {
      // A negative capacity is raised to 0 before the cast, which would otherwise make it a huge
      // size. With a capacity of 4, a chunk of 6 bytes gives 4 now and leaves 2 at the front of
      // the script.
      const size_t taken = std::min(next.bytes.size(), static_cast<size_t>(std::max(capacity, 0)));
      std::copy_n(next.bytes.begin(), taken, buffer);
      if (taken < next.bytes.size()) {
        // What did not fit is handed over by the next read, as a device would.
        reads_.push_front(Read{next.bytes.substr(taken), false});
      }
      count = static_cast<int32_t>(taken);
      // An empty chunk in the script thus acts as the end of the input, just as a script that has
      // run out does.
      input_ended_ = count == 0;
    }
  }
  // For a capacity of 132 and a count of 5, bytes 0 to 4 hold data, byte 5 stays open and the 126
  // bytes from index 6 on are poisoned. A negative count poisons nothing.
  if (poison_tail_ && count >= 0 && count + 1 < capacity) {
    FAKE_CONSOLE_POISON(buffer + count + 1, static_cast<size_t>(capacity - count - 1));
  }
  return count;
}

platform::WriteResult FakeConsole::write(int32_t descriptor, const uint8_t* bytes, int32_t count) {
  expect(!exited_, "write after the process ended");
  expect(descriptor == platform::STANDARD_OUTPUT || descriptor == platform::STANDARD_ERROR,
         "write to a descriptor other than 1 or 2");
  expect(count >= 0, "write of a negative count");
  if (count <= 0) {
    return {};
  }
  const bool after_report = report_started_;
  // A report counts as begun even when this write to standard error then fails without passing a
  // byte.
  report_started_ = report_started_ || descriptor == platform::STANDARD_ERROR;
  platform::WriteResult result{count, platform::WriteError::NONE};
  auto failing = failing_.find(descriptor);
  // The limit applies to each call afresh. With `passed` at 3, a write of 3 bytes succeeds, while
  // one of 5 logs 3 bytes and returns 3 with the error.
  if (failing != failing_.end() && count > failing->second.passed) {
    result = {std::max(failing->second.passed, 0), failing->second.error};
    if (result.written == 0) {
      return result;
    }
  }
  std::string data(reinterpret_cast<const char*>(bytes), static_cast<size_t>(result.written));
  if (after_report && descriptor == platform::STANDARD_OUTPUT) {
    output_after_report_ += data;
  }
  writes_.push_back(WriteCall{descriptor, std::move(data), std::fetestexcept(FE_INVALID) != 0});
  return result;
}

void FakeConsole::exit_process(int32_t status) {
  expect(!exited_, "the process ended twice");
  // Set before the throw, so that console calls made by destructors during the unwinding are
  // recorded as misuse.
  exited_ = true;
  throw ProcessExit{status};
}

}  // namespace test_support
