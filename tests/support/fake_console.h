#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform_services.h"

namespace test_support {

// Thrown by the fake console's process end; tests catch it to see the exit status.
struct ProcessExit {
  int32_t status;
};

// An in-memory console: scripted read results, a log of every write call, and descriptors
// that can be made to fail the way a full device, a read-only or a closed descriptor fails.
class FakeConsole : public platform::PlatformServices {
 public:
  struct WriteCall {
    int32_t descriptor;
    std::string bytes;
  };

  // Each chunk is handed over by one read; when the script runs out reads give 0 (the end).
  void script_read(std::string chunk) { reads_.push_back(Read{std::move(chunk), false}); }
  void script_read_failure() { reads_.push_back(Read{{}, true}); }

  void set_kind(int32_t descriptor, platform::DeviceKind kind) { kinds_[descriptor] = kind; }
  // Every later write to `descriptor` stops at once with `error`.
  void fail_writes(int32_t descriptor, platform::WriteError error) { failing_[descriptor] = error; }

  // Bytes that reached `descriptor`, all writes joined.
  std::string output(int32_t descriptor) const;
  const std::vector<WriteCall>& writes() const { return writes_; }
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
  std::deque<Read> reads_;
  std::map<int32_t, platform::DeviceKind> kinds_;
  std::map<int32_t, platform::WriteError> failing_;
  std::vector<WriteCall> writes_;
  int32_t read_calls_ = 0;
};

// Installs a fresh fake console and resets every process-wide state of the console library:
// console records (made for the given classification), statement state and termination state.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { use_console(platform::DeviceKind::PIPE, platform::DeviceKind::PIPE); }
  void TearDown() override;

  // Starts over with descriptors 0 and 1 classified as given.
  void use_console(platform::DeviceKind input, platform::DeviceKind output);

  // Runs `body`, which must end the process, and returns the exit status.
  template <typename Body>
  int32_t run_to_exit(Body body) {
    try {
      body();
    } catch (const ProcessExit& exit) {
      return exit.status;
    }
    ADD_FAILURE() << "the process did not end";
    return -1;
  }

  FakeConsole console;
};

// Bytes shown with \r, \n and other control bytes escaped, for readable failures.
std::string escaped(const std::string& bytes);

}  // namespace test_support
