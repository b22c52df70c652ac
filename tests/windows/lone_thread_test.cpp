#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

// A Windows test program ends with its main thread alone (see test_main.cpp): 32-bit Wine,
// ending a thread still blocked in a wait while the process exits, now and then crashes the
// process after every test has passed. The case uses GoogleTest's per-thread values, whose
// first use starts such a thread, and has the threads counted once main has returned.
namespace {

// The threads of this process, or -1 when they cannot be listed.
int thread_count() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return -1;
  }
  const DWORD process = ::GetCurrentProcessId();
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more != FALSE;
       more = ::Thread32Next(snapshot, &entry)) {
    count += entry.th32OwnerProcessID == process ? 1 : 0;
  }
  ::CloseHandle(snapshot);
  return count;
}

// Runs as the program exits, after main: a thread left running fails the run.
void check_lone_thread_at_exit() {
  const int threads = thread_count();
  if (threads != 1) {
    std::fprintf(stderr, "lone_thread_test: %d threads at exit\n", threads);
    std::_Exit(1);
  }
}

TEST(LoneThread, ProgramThatUsedPerThreadValuesEndsWithItsMainThreadAlone) {
  {
    SCOPED_TRACE("a trace on the main thread");
    EXPECT_NONFATAL_FAILURE(ADD_FAILURE() << "reported", "reported");
  }
  ASSERT_EQ(std::atexit(check_lone_thread_at_exit), 0);
}

}  // namespace
