// peak_memory_probe REPORT_FILE PROGRAM [ARGUMENT...]
//
// Runs PROGRAM as its own child, with the probe's standard descriptors, waits for it and
// writes the child's peak resident set size in KiB (wait4's ru_maxrss) to REPORT_FILE as
// decimal digits. It then ends the way the child ended: with its exit status, or by the same
// signal.
//
// Why a probe: the kernel counts into a process's peak the pages it held before exec, so a
// program started straight from a large test process reports the test process's size. The
// probe is small and statically linked, so the few pages a fork copies from it are all that
// the figure holds besides the program's own. It is built without sanitizers for the same
// reason.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Status when the probe itself cannot do its work (the shell's "cannot run" status).
constexpr int PROBE_FAILED_STATUS = 126;
// Status of a child whose exec failed (the shell's "not found" status).
constexpr int EXEC_FAILED_STATUS = 127;
constexpr int FIRST_PROGRAM_ARGUMENT = 2;
// Room for a decimal long and its line feed.
constexpr std::size_t REPORT_CAPACITY = 32;

void complain(const char* what) {
  std::fprintf(stderr, "peak_memory_probe: %s\n", what);
}

bool write_report(const char* path, long peak_kib) {
  std::array<char, REPORT_CAPACITY> text{};
  const int length = std::snprintf(text.data(), text.size(), "%ld\n", peak_kib);
  const int report = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (report < 0 || length <= 0) {
    return false;
  }
  const bool written = ::write(report, text.data(), static_cast<std::size_t>(length)) == length;
  return ::close(report) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= FIRST_PROGRAM_ARGUMENT) {
    complain("usage: peak_memory_probe REPORT_FILE PROGRAM [ARGUMENT...]");
    return PROBE_FAILED_STATUS;
  }
  // A terminal's Ctrl-C reaches the whole foreground group: the probe must outlive the
  // program to report how it ended.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);

  const pid_t child = ::fork();
  if (child < 0) {
    complain("fork failed");
    return PROBE_FAILED_STATUS;
  }
  if (child == 0) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    ::execv(argv[FIRST_PROGRAM_ARGUMENT], argv + FIRST_PROGRAM_ARGUMENT);
    ::_exit(EXEC_FAILED_STATUS);
  }

  int status = 0;
  rusage usage{};
  pid_t reaped = -1;
  do {
    reaped = ::wait4(child, &status, 0, &usage);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != child || !write_report(argv[1], usage.ru_maxrss)) {
    complain("cannot reap the program or write the report");
    return PROBE_FAILED_STATUS;
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    std::signal(signal_number, SIG_DFL);
    ::kill(::getpid(), signal_number);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : PROBE_FAILED_STATUS;
}
