#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

// The main function of the Windows test programs: GoogleTest's, but the program ends with its
// main thread alone. The first use of one of GoogleTest's per-thread values (a SCOPED_TRACE,
// a failure's reporter) starts a thread that waits for the end of the thread holding it, so
// it is still blocked in its wait when the program exits. 32-bit Wine, ending such a thread
// while it ends the process, now and then crashes the process (SIGSEGV) after every test has
// passed; a thread ended on its own while the process goes on ends cleanly.
namespace {

// Ends every other thread of the process, each one waited for before the next. The Windows
// test programs start no thread of their own: these are GoogleTest's, each blocked in its wait
// for the main thread and holding nothing.
void end_other_threads() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return;
  }
  const DWORD process = ::GetCurrentProcessId();
  const DWORD self = ::GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more != FALSE;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) {
      continue;
    }
    const HANDLE thread = ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
    if (thread != nullptr) {
      ::TerminateThread(thread, 0);
      ::WaitForSingleObject(thread, INFINITE);
      ::CloseHandle(thread);
    }
  }
  ::CloseHandle(snapshot);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  end_other_threads();
  return status;
}
