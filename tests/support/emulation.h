#pragma once

namespace test_support {

// How the build runs its test programs (both set by tests/CMakeLists.txt): on this machine,
// or under QEMU's user-mode emulation of another processor, which cannot start a program of
// that processor by exec and refuses a guest's seccomp filter.
inline constexpr bool USER_MODE_EMULATION = DOLLAR_EURO_USER_MODE_EMULATION != 0;

// The style of every death test: "threadsafe" runs the child as a fresh run of the test
// program, "fast" (under emulation, where that exec fails) as a plain fork. The children of
// these tests start no thread, so both see the same process.
inline constexpr const char* DEATH_TEST_STYLE = DOLLAR_EURO_DEATH_TEST_STYLE;

}  // namespace test_support
