#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
// descriptor that has nothing yet it waits for input (in poll, or in short pauses where poll
// fails). A capacity of 0 or less reads nothing and
// returns 0.
int32_t read_plain(int32_t descriptor, uint8_t* buffer, int32_t capacity);

// Bytes read from a descriptor ahead of the reads that hand them over: the rest of a packet, or
// what a terminal outside canonical mode gave after the line handed over last.
class KeptInput {
 public:
  bool empty() const { return start_ == end_; }
  size_t size() const { return end_ - start_; }
  // The count of kept bytes up to and including the first LF; 0 when no LF is kept.
  size_t line_length() const;
  // Moves up to `count` kept bytes to `buffer`; returns how many.
  int32_t take(uint8_t* buffer, int32_t count);
  void drop(size_t count) { start_ += count < size() ? count : size(); }
  // Room for `count` bytes after the kept ones, for a read to fill; nullptr when no memory
  // can be had. The read then tells how many it placed there with added().
  uint8_t* room(size_t count);
  void added(size_t count) { end_ += count; }

 private:
  std::unique_ptr<uint8_t[]> storage_;
  size_t capacity_ = 0;
  size_t start_ = 0;
  size_t end_ = 0;
};

// What the terminal presentation keeps between two reads of the same terminal.
struct TerminalState {
  // The line feed of a line whose CR LF did not fit the previous read; the next read hands
  // it over alone without reading.
  bool held_line_feed = false;
  // Outside canonical mode a read gives what has been typed, lines typed ahead included: what
  // follows the line handed over waits here for the next reads.
  KeptInput kept;
};

// Turns the `count` bytes that one canonical terminal read left in `buffer` into what a
// console presents: a chunk ending in LF ends in CR LF instead. When the CR LF would make
// `capacity` + 1 bytes, the chunk ends in the CR and the LF is held in `state` for the next
// read. A chunk without LF (end-of-file key after text, a line longer than `capacity`) stays
// as it is. Requires 0 <= count <= capacity; returns the count handed over.
int32_t present_terminal_chunk(uint8_t* buffer, int32_t count, int32_t capacity,
                               TerminalState& state);

// One read of a terminal, one typed line presented as a console does (see
// present_terminal_chunk). A held line feed is handed over first, alone and without reading.
// In canonical mode one read of the terminal gives the line. With canonical mode off (raw,
// -icanon) the terminal gives what has been typed so far: the line is gathered up to its LF,
// and what follows it is kept for the next reads; a terminal that has nothing (VMIN 0) is
// waited for, as a canonical one would be. Returns the byte count, 0 at the end of the input
// (end-of-file key at the start of a canonical line, or a terminal that has hung up),
// READ_FAILED on failure. A capacity of 0 or less reads nothing and returns 0.
int32_t read_terminal(int32_t descriptor, uint8_t* buffer, int32_t capacity, TerminalState& state);

// Drops the rest of a typed line that a read cut short, through its LF: never waits for keys
// not typed yet, and never takes a line after it; poll has no part in it. In canonical mode
// the rest has been typed already, and the drop reads while the terminal holds bytes
// (FIONREAD) until a read ends in LF or is shorter than asked (the end-of-file key ended the
// line); with canonical mode off it drops the kept bytes and then only what the terminal
// holds. A held line feed means the line end was already read.
void discard_typed_line(int32_t descriptor, TerminalState& state);

// True when `descriptor` is a socket that delivers packets (datagram, sequenced-packet), which
// a read smaller than the packet would cut, dropping the rest.
bool delivers_packets(int32_t descriptor);

// One read of a socket that delivers packets: a whole packet is read into `kept` and handed
// over `capacity` bytes at a time; a read while bytes are kept hands over from them without
// reading. Returns the byte count, 0 at the end of the input, READ_FAILED on failure (memory
// for the packet included). A capacity of 0 or less reads nothing and returns 0.
int32_t read_packets(int32_t descriptor, uint8_t* buffer, int32_t capacity, KeptInput& kept);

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
