#pragma once

#include <string_view>

// What restricted_start and its tests agree on.
namespace restricted_start {

// The status and the start of the message with which restricted_start exits when the system
// cannot filter system calls.
inline constexpr int UNAVAILABLE_STATUS = 125;
inline constexpr std::string_view UNAVAILABLE_TEXT = "restricted_start: seccomp unavailable";

}  // namespace restricted_start
