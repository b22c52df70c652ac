#pragma once

#include <cstdint>

#include "platform/platform_services.h"

// The descriptor operations behind the system services, taking the descriptor (and, for
// reads, the terminal state) explicitly so that tests can run them on pipes, files and
// pseudo-terminals of their own. Only the system services and their tests include this.
namespace platform::detail {

// The kind of `descriptor` from one fstat, uncached: a character device (a terminal, the null
// device) is CHARACTER, a pipe or socket PIPE, a regular file, directory or block device DISK.
// A descriptor that is not open (EBADF) counts as CHARACTER. When fstat fails otherwise (a
// sandbox denies it), a terminal is CHARACTER and anything else PIPE.
DeviceKind classify_descriptor(int32_t descriptor);

// True when `descriptor` is open, in any mode, or when fcntl cannot tell (it fails with
// anything but EBADF).
bool descriptor_is_open(int32_t descriptor);

// True when `descriptor` is a terminal.
bool descriptor_is_terminal(int32_t descriptor);

// One read of at most `capacity` bytes, handed over as the descriptor delivers them.
// Returns the byte count, 0 at the end of the input (a socket reset by its peer included),
// READ_FAILED on any other error. An interrupted call is repeated; on a non-blocking
// descriptor that has nothing yet it waits for input. A capacity of 0 or less reads nothing and
// returns 0.
int32_t read_plain(int32_t descriptor, uint8_t* buffer, int32_t capacity);

// What the terminal presentation keeps between two reads of the same terminal.
struct TerminalState {
  // The line feed of a line whose CR LF did not fit the previous read; the next read hands
  // it over alone without reading.
  bool held_line_feed = false;
};

// Turns the `count` bytes that one canonical terminal read left in `buffer` into what a
// console presents: a chunk ending in LF ends in CR LF instead. When the CR LF would make
// `capacity` + 1 bytes, the chunk ends in the CR and the LF is held in `state` for the next
// read. A chunk without LF (end-of-file key after text, a line longer than `capacity`) stays
// as it is. Requires 0 <= count <= capacity; returns the count handed over.
int32_t present_terminal_chunk(uint8_t* buffer, int32_t count, int32_t capacity,
                               TerminalState& state);

// One read of a terminal in canonical mode, presented as a console does (see
// present_terminal_chunk). A held line feed is handed over first, alone and without reading.
// Returns the byte count, 0 at the end of the input (end-of-file key at the start of a line, or
// a terminal that has hung up), READ_FAILED on failure. A capacity of 0 or less reads nothing and
// returns 0.
int32_t read_terminal(int32_t descriptor, uint8_t* buffer, int32_t capacity, TerminalState& state);

// Reads and drops the rest of the typed line of a canonical terminal, through its LF, as long
// as bytes are ready (poll with timeout 0 before each read): never waits for keys not typed
// yet, and never takes a line after it. A held line feed means the line end was already read.
void discard_typed_line(int32_t descriptor, TerminalState& state);

// The write failure an errno value of write() means: ENOSPC, EDQUOT and EFBIG a full device. EBADF
// means access denied when the descriptor is open (open for reading only) and counts as OTHER when
// it is closed.
WriteError write_error_for(int error_number, bool descriptor_open);

// Writes all `count` bytes to `descriptor`, repeating interrupted and partial writes. On an
// error the result holds the bytes written before it and the error's kind; a write that makes
// no progress counts as DEVICE_FULL. A count of 0 or less writes nothing and succeeds without
// calling the system.
WriteResult write_all(int32_t descriptor, const uint8_t* bytes, int32_t count);

}  // namespace platform::detail
