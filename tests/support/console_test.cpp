/*
 * Tears the fixture down and rebuilds it in dependency order: the reader, writer and console
 * records go before the fake they were started on is replaced, and the new ones are then made from
 * the new fake.
 */
#include "tests/support/console_test.h"

#include "runtime/termination.h"

namespace test_support {

void ConsoleTest::use_console(platform::DeviceKind input, platform::DeviceKind output) {
  reader_.reset();
  writer_.reset();
  units_.reset();
  // Assigning over the member keeps the fake's address but clears its script, its write log and
  // its recorded misuse.
  console = FakeConsole{};
  console.set_kind(platform::STANDARD_INPUT, input);
  console.set_kind(platform::STANDARD_OUTPUT, output);
  console.set_kind(platform::STANDARD_ERROR, platform::DeviceKind::PIPE);
  units_ = listio::init_io_library(console);
  reader_ = std::make_unique<listio::ListDirectedReader>(*units_);
  writer_ = std::make_unique<listio::ListDirectedWriter>(*units_);
}

void ConsoleTest::TearDown() {
  EXPECT_EQ(console.misuse(), "");
  runtime::start_run_time(platform::system_services());
  reader_.reset();
  writer_.reset();
  units_.reset();
}

}  // namespace test_support
