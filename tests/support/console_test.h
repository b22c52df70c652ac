#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "listio/console.h"
#include "listio/reader.h"
#include "listio/writer.h"
#include "platform/platform_services.h"
#include "tests/support/fake_console.h"

namespace test_support {

// Owns a fake console and the console I/O started on it, as start-up starts it, with a reader
// and a writer on that console. Every test begins with a fresh process state; at the end the
// run-time is started again on the system services, so that no exit handler of the test is
// left behind, and the fake must have seen no misuse.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { use_console(platform::DeviceKind::PIPE, platform::DeviceKind::PIPE); }
  void TearDown() override;

  // Starts over with a fresh fake whose descriptors 0 and 1 are classified as given (2 is a
  // pipe), and the console I/O started on it.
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

  // The console records and services of the current console.
  listio::Console& units() { return *units_; }
  listio::ListDirectedReader& reader() { return *reader_; }
  listio::ListDirectedWriter& writer() { return *writer_; }

  FakeConsole console;

 private:
  std::unique_ptr<listio::Console> units_;
  std::unique_ptr<listio::ListDirectedReader> reader_;
  std::unique_ptr<listio::ListDirectedWriter> writer_;
};

}  // namespace test_support
