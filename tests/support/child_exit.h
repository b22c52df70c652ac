#pragma once

#include <unistd.h>

#if defined(DOLLAR_EURO_COVERAGE)
extern "C" void __gcov_dump();
#endif

namespace test_support {

// Ends a forked child of a test with `status` at once, as _exit does: no exit handler of the
// test program runs. In the coverage build the child first writes its coverage counts, which
// _exit would lose.
[[noreturn]] inline void exit_child(int status) {
#if defined(DOLLAR_EURO_COVERAGE)
  __gcov_dump();
#endif
  ::_exit(status);
}

}  // namespace test_support
