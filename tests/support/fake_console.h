#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform_services.h"

namespace test_support {

// Thrown by the fake console's process end; tests and the fuzzer catch it to see the status.
struct ProcessExit {
  int32_t status;
};

// An in-memory console for unit tests and the fuzzer alike: scripted read results, a log of
// every write call, and descriptors that can be made to fail the way a full device, a
// read-only or a closed descriptor fails. It also watches how the program uses it and keeps
// the first misuse: a read after a report began, after a read gave the end of the input or
// failed, or after the process ended; a write after the process ended; a second process end;
// a descriptor or a count no console call of the program uses; a read into another buffer
// than the expected one.
class FakeConsole final : public platform::PlatformServices {
 public:
  struct WriteCall {
    int32_t descriptor;
    std::string bytes;
    // The invalid-operation exception flag was raised when the call was made.
    bool invalid_raised = false;
  };

  // Each chunk is handed over by one read, or by several when it is longer than the read asks
  // for; when the script runs out, reads give 0 (the end).
  void script_read(std::string chunk) { reads_.push_back(Read{std::move(chunk), false}); }
  void script_read_failure() { reads_.push_back(Read{{}, true}); }

  // Descriptors not set are character devices, as closed ones count.
  void set_kind(int32_t descriptor, platform::DeviceKind kind) { kinds_[descriptor] = kind; }
  // Every later write to `descriptor` stops with `error`: at once, or when it is longer than
  // `passed` bytes, after those went out, which the log shows as a call of their own.
  void fail_writes(int32_t descriptor, platform::WriteError error, int32_t passed = 0) {
    failing_[descriptor] = Failure{error, passed};
  }

  // Every read must fill exactly this buffer of `capacity` bytes. When `poison_tail` is set,
  // the buffer bytes beyond the byte after the last one read are poisoned for AddressSanitizer
  // until the next read, so that a look at a byte that no read delivered is caught. (The byte
  // right after a short read stays open: the record layer stores a line feed there.)
  void expect_reads_into(uint8_t* buffer, int32_t capacity, bool poison_tail);
  // Opens the whole expected buffer again.
  void unpoison_buffer() const;

  // Called with the text of every misuse as it happens (the fuzzer aborts there).
  void on_misuse(void (*handler)(const char* what)) { misuse_handler_ = handler; }
  // The first misuse, or "" when there was none.
  const std::string& misuse() const { return misuse_; }

  // Bytes that reached `descriptor`, all writes joined.
  std::string output(int32_t descriptor) const;
  const std::vector<WriteCall>& writes() const { return writes_; }
  // Bytes written to standard output after the first write to standard error.
  const std::string& output_after_report() const { return output_after_report_; }
  bool report_started() const { return report_started_; }
  int32_t read_calls() const { return read_calls_; }
  size_t reads_left() const { return reads_.size(); }

  platform::DeviceKind classify(int32_t descriptor) override;
  int32_t read(int32_t descriptor, uint8_t* buffer, int32_t capacity) override;
  platform::WriteResult write(int32_t descriptor, const uint8_t* bytes, int32_t count) override;
  [[noreturn]] void exit_process(int32_t status) override;

 private:
  struct Read {
    std::string bytes;
    bool failure;
  };
  struct Failure {
    platform::WriteError error;
    int32_t passed;
  };

  // Records `what` unless `condition` holds.
  void expect(bool condition, const char* what);

  std::deque<Read> reads_;
  std::map<int32_t, platform::DeviceKind> kinds_;
  std::map<int32_t, Failure> failing_;
  std::vector<WriteCall> writes_;
  std::string output_after_report_;
  int32_t read_calls_ = 0;
  bool report_started_ = false;
  bool input_ended_ = false;
  bool exited_ = false;

  uint8_t* expected_buffer_ = nullptr;
  int32_t expected_capacity_ = 0;
  bool poison_tail_ = false;

  std::string misuse_;
  void (*misuse_handler_)(const char* what) = nullptr;
};

}  // namespace test_support
