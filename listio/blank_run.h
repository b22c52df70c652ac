#pragma once

#include <cstdint>

#include "listio/console.h"

// Runs of blanks and tabs in the bytes of a record, skipped a block of 128 bytes at a time
// while they are blanks, then sixteen bytes at a time.
namespace listio {

// The index of the first byte from `position` on, in the bytes up to `end` of `bytes`, that is
// neither a blank nor a tab; `end` when there is none. Only bytes from `position` to `end` are
// looked at.
int32_t skip_blank_run(const uint8_t* bytes, int32_t position, int32_t end);

// Moves the position of the shared record past the blanks and tabs that follow it, reading the
// next record while the run goes on to the end of this one.
void skip_blanks(Console& console);

}  // namespace listio
