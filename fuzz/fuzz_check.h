#pragma once

#include <cstdio>
#include <cstdlib>

// The checks of the fuzz targets: a failed one ends the run with a crash that libFuzzer records.
namespace fuzz {

// Prints `what` to standard error and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// Fails with `what` unless `condition` holds.
inline void check(bool condition, const char* what) {
  if (!condition) {
    fail(what);
  }
}

}  // namespace fuzz
