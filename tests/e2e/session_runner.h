#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/posix_fixtures.h"

// Runs the built program as a user would: a child process whose standard descriptors are a
// file, a pipe, a pseudo-terminal or one of the faulty set-ups a shell can make, and
// collects every byte it writes on standard output and standard error and how it ended.
namespace e2e {

// What descriptor 0 of the program is.
enum class InputKind {
  FILE,         // a regular file holding the input bytes
  PIPE,         // a pipe: the runner writes the input bytes and closes its end
  TERMINAL,     // the slave side of a pseudo-terminal: the runner types keys on the master
  CLOSED,       // not open at all
  DIRECTORY,    // a directory opened for reading (reads fail)
  NULL_DEVICE,  // /dev/null, a character device that is always at its end
  // Sockets that deliver packets, each the whole input or one of its pieces, all sent before
  // the program starts; after the last packet the input is at its end.
  DATAGRAM_SOCKET,          // a UNIX datagram socket
  SEQUENCED_PACKET_SOCKET,  // a UNIX sequenced-packet socket
};

// What descriptor 1 of the program is.
enum class OutputKind {
  PIPE,          // a pipe the runner reads
  FILE,          // a regular file the runner reads back after the exit
  TERMINAL,      // the slave side of a pseudo-terminal (the same one as the input's, if any)
  FULL_DEVICE,   // /dev/full: every write fails with "no space left on device"
  READ_ONLY,     // /dev/null opened for reading only: every write fails with EBADF
  CLOSED,        // not open at all
  WIDOWED_PIPE,  // a pipe whose read end was closed before the program started
};

// True when the runner sees the program's standard output bytes for this kind.
bool captures_output(OutputKind kind);

// Keys typed on the terminal once `await_count` bytes of standard output have arrived.
struct Keystrokes {
  std::size_t await_count = 0;
  std::string bytes;
};

// The environment a test run can set for every session:
//   DOLLAR_EURO_PROGRAM        the program to run instead of `SessionSetup::program`;
//   DOLLAR_EURO_WRAPPER        words run in front of the program, split at blanks and tabs
//                              (a tool and its options, such as valgrind; no shell, the
//                              first word is looked up in PATH);
//   DOLLAR_EURO_TIMEOUT_SCALE  a positive factor for every timeout of a session.

// The words of DOLLAR_EURO_WRAPPER; empty when it is unset or blank.
std::vector<std::string> wrapper_from_environment();

// The words that start the program: the wrapper's, then DOLLAR_EURO_PROGRAM, or `program`
// when that is unset or empty.
std::vector<std::string> program_command(const std::string& program);

// DOLLAR_EURO_TIMEOUT_SCALE when it is a positive number; otherwise WRAPPED_TIMEOUT_SCALE
// when a wrapper is set (valgrind runs the program some 30 times slower), otherwise 1.
inline constexpr double WRAPPED_TIMEOUT_SCALE = 30.0;
double timeout_scale();

struct SessionSetup {
  std::string program;
  // True: `program` itself runs, whatever DOLLAR_EURO_PROGRAM and DOLLAR_EURO_WRAPPER say
  // (the reference of a comparison between two programs).
  bool direct = false;
  // The program's arguments after its name.
  std::vector<std::string> arguments;
  InputKind input = InputKind::FILE;
  OutputKind output = OutputKind::PIPE;
  // The whole input of a FILE or PIPE session.
  std::string input_bytes;
  // PIPE input: when not empty, the input goes into the pipe in pieces of these sizes, in
  // order (the rest in one piece), each after `piece_pause`, as a slow writer sends it. Packet
  // input: the sizes of the packets, in order, the rest in one packet.
  std::vector<std::size_t> input_pieces;
  std::chrono::milliseconds piece_pause{0};
  // PIPE input and output: the program's ends of the pipes are non-blocking, as another
  // program may leave them.
  bool non_blocking = false;
  // The program runs under a seccomp filter that makes poll and ppoll fail with EPERM, as in a
  // sandbox that forbids them. Only for a program run without a wrapper.
  bool poll_denied = false;
  // PIPE output: the runner reads nothing of standard output before this long has passed, a
  // slow reader that lets the pipe fill.
  std::chrono::milliseconds output_read_delay{0};
  // When not negative, the program's file-size limit (RLIMIT_FSIZE) in bytes: with FILE
  // output, the device is full at exactly this many bytes of standard output.
  long output_size_limit = -1;
  // TERMINAL input: the input mode a program before this one may have left the terminal in.
  test_support::TerminalMode terminal_mode = test_support::TerminalMode::CANONICAL;
  // The typing of a TERMINAL session, in order. When standard output is not captured the
  // keys go out at once, one batch after another.
  std::vector<Keystrokes> keys;
  // The whole session ends with SIGKILL after this long.
  std::chrono::milliseconds session_timeout{10'000};
  // Keys whose prompt has not arrived after this long are typed anyway.
  std::chrono::milliseconds prompt_timeout{3'000};
  // The path of peak_memory_probe, or empty. When set, the probe starts the program (after
  // the wrapper's words, if any) as its own child and the result carries its peak memory.
  // Plain wait4 figures cannot serve: a child counts the pages it held before exec, that is
  // the size of the test process that forked it.
  std::string peak_memory_probe;
};

struct SessionResult {
  std::string standard_output;  // empty when the output kind is not captured
  std::string standard_error;
  bool exited = false;  // ended through exit or _exit; `exit_status` is then valid
  int exit_status = -1;
  bool signaled = false;  // ended by a signal; `signal_number` is then valid
  int signal_number = 0;
  bool timed_out = false;     // killed by the runner at the session timeout
  std::string harness_error;  // non-empty when the runner itself could not do its work
  // Peak resident set size of the program in KiB when the setup names a probe; else -1.
  long peak_resident_kib = -1;
};

// True when a run behind a wrapper ended as only a wrapper that failed to start the program
// ends: a failure status and not a byte on either output, though standard output is captured.
bool wrapper_failed_to_start(const SessionSetup& setup, const SessionResult& result);

// Starts the program with the setup's arguments (behind the wrapper and the probe, when there
// are any), feeds it, collects its output and reaps it. Timeouts are scaled by timeout_scale().
// A run whose wrapper failed to start the program is started again, up to three runs in all.
SessionResult run_session(const SessionSetup& setup);

}  // namespace e2e
