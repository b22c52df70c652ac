#pragma once

#include <memory>

#include "listio/unit_record.h"
#include "platform/platform_services.h"

namespace listio {

// The console of a process: its records and the platform services they transfer through.
// Reader and writer are given it; nothing else holds console state. When standard input and
// standard output are both character devices one shared record serves both directions;
// otherwise output has a record of its own and the shared record stays on standard input.
struct Console {
  // Records for the classification of descriptors 0 and 1 by `console_services`.
  explicit Console(platform::PlatformServices& console_services);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  UnitRecord& output_record() { return separate_output ? standard_output : shared; }

  platform::PlatformServices& services;
  bool input_is_character_device = false;
  // Standard input is a pipe, FIFO or socket: a short read is only what has arrived so far.
  bool input_is_pipe = false;
  bool separate_output = false;
  UnitRecord shared;
  UnitRecord standard_output;
};

// Starts the console I/O of a process on `services`: the run-time's reports and process end go
// through them, the console records are made for their classification of descriptors 0 and 1,
// and the exit-time close of those records is registered. The program, its tests and its
// fuzzer all start here. The console must live until the process ends; no memory for it is
// the run-time error "heap space limit exceeded".
std::unique_ptr<Console> init_io_library(platform::PlatformServices& services);

// The exit handler of the console I/O: ends a console output line that is still owed, on
// standard output. When that line end is lost to a full device or denied access, the failure
// is reported and the exit status is 1.
void close_units_at_exit(Console& console);

}  // namespace listio
