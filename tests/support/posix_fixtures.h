#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/descriptor.h"

// Descriptors that tests of the platform layer and the end-to-end session runner make for
// themselves: pipes, pseudo-terminals and temporary files. Every descriptor is moved above the
// standard three and marked close-on-exec, so that none of them is 0, 1 or 2 even when the test
// process runs with a standard descriptor closed, and none leaks into a child's program.
namespace test_support {

// Takes over `descriptor`, moved above the standard three and marked close-on-exec. An invalid
// descriptor stays invalid.
Descriptor lifted(int descriptor);

// A second, private descriptor for the same open file.
Descriptor duplicate(const Descriptor& descriptor);

// `path` opened with `flags`, lifted; invalid when it cannot be opened.
Descriptor open_lifted(const char* path, int flags);

struct Pipe {
  Descriptor read_end;
  Descriptor write_end;
};

std::optional<Pipe> make_pipe();

// A pseudo-terminal in canonical mode without echo and without output processing: the master
// sees exactly the bytes written on the slave and none of the keys typed on the master, and a
// typed CR arrives on the slave as LF, as Enter does.
struct Terminal {
  Descriptor master;
  Descriptor slave;
};

std::optional<Terminal> make_terminal();

// How a program may have left its terminal's input: canonical, as make_terminal makes it; raw,
// as `stty raw` (no line editing, no signal keys, CR not turned into LF, a read waits for one
// byte); and with only canonical mode off, a read waiting for one byte or for none (VMIN 0).
enum class TerminalMode { CANONICAL, RAW, NOT_CANONICAL, NOT_CANONICAL_NO_MINIMUM };

// Sets the input mode of the terminal `slave`, echo and output processing staying off; false
// when the terminal refuses.
bool set_terminal_mode(int slave, TerminalMode mode);

// Makes poll and ppoll fail with EPERM from now on, in this process and in what it executes,
// as a sandbox that forbids them does (a seccomp filter); false when the filter is refused.
bool deny_poll();

// A temporary file open for reading and writing, and its path, which the caller removes.
struct TemporaryFile {
  Descriptor descriptor;
  std::string path;
};

std::optional<TemporaryFile> make_temporary_file();

// Writes all of `bytes`, repeating interrupted and partial writes; false on a failure.
bool write_all(int descriptor, std::string_view bytes);

}  // namespace test_support
