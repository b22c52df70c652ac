// Runs a command with poll and ppoll failing (EPERM), as a sandbox that forbids them makes
// them fail: without_poll PROGRAM [ARGUMENT...].

#include <unistd.h>

#include <cstdio>

#include "tests/support/posix_fixtures.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: without_poll PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  if (!test_support::deny_poll()) {
    std::perror("without_poll: seccomp filter");
    return 126;
  }
  ::execvp(argv[1], argv + 1);
  std::perror("without_poll: exec");
  return 127;
}
