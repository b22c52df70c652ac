#pragma once

#include <cstdint>
#include <string_view>

// The I/O script that make_session writes and throughput_floor replays.
namespace bench {

// The first bytes of every script.
inline constexpr std::string_view SCRIPT_MAGIC = "DEIOSCR1";
// Operation codes below the constant count write that constant record.
inline constexpr uint8_t OP_TAKE_LINE = 0xFE;  // take one line of standard input
inline constexpr uint8_t OP_INLINE = 0xFF;     // a length byte and one record's bytes follow

}  // namespace bench
