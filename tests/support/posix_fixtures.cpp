/*
 * Opens pipes, pseudo-terminals and temporary files for tests, and holds helpers that change a
 * terminal's input mode, block polling and write whole buffers. The makers pass each number the
 * system hands out through lifted, which trades it for one of 3 or more, and then report failure
 * as an empty optional. set_terminal_mode edits the settings a terminal already has, so its result
 * builds on what make_terminal set up.
 */
#include "tests/support/posix_fixtures.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <filesystem>

namespace test_support {

// Descriptors the fixtures make start here.
static constexpr int FIRST_PRIVATE_DESCRIPTOR = 3;

Descriptor lifted(int descriptor) {
  if (descriptor < 0) {
    return Descriptor{};
  }
  // The duplicate takes the lowest free number from 3 up and gets its close-on-exec flag in the
  // same call. The original is closed even when duplicating fails, so callers must not use the old
  // number again.
  const int high = ::fcntl(descriptor, F_DUPFD_CLOEXEC, FIRST_PRIVATE_DESCRIPTOR);
  ::close(descriptor);
  return Descriptor(high);
}

Descriptor duplicate(const Descriptor& descriptor) {
  // The source stays open, and both descriptors share one file offset and one set of status flags.
  return Descriptor(::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, FIRST_PRIVATE_DESCRIPTOR));
}

Descriptor open_lifted(const char* path, int flags) {
  return lifted(::open(path, flags | O_CLOEXEC));
}

std::optional<Pipe> make_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  Pipe result{lifted(ends[0]), lifted(ends[1])};
  if (!result.read_end.valid() || !result.write_end.valid()) {
    return std::nullopt;
  }
  return result;
}

std::optional<Terminal> make_terminal() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    return std::nullopt;
  }
  Terminal result{lifted(master), lifted(slave)};
  if (!result.master.valid() || !result.slave.valid()) {
    return std::nullopt;
  }
  termios settings{};
  if (::tcgetattr(result.slave.get(), &settings) != 0) {
    return std::nullopt;
  }
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  settings.c_lflag |= static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
  // Output processing could turn a written LF into CR LF before the master sees it.
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_iflag |= static_cast<tcflag_t>(ICRNL);
  if (::tcsetattr(result.slave.get(), TCSANOW, &settings) != 0) {
    return std::nullopt;
  }
  return result;
}

bool set_terminal_mode(int slave, TerminalMode mode) {
  termios settings{};
  if (::tcgetattr(slave, &settings) != 0) {
    return false;
  }
  switch (mode) {
    case TerminalMode::CANONICAL:
      // Nothing is written here: the terminal is expected to be still as make_terminal left it.
      return true;
    case TerminalMode::RAW:
      ::cfmakeraw(&settings);
      break;
    case TerminalMode::NOT_CANONICAL:
    case TerminalMode::NOT_CANONICAL_NO_MINIMUM:
      settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
      // With VTIME 0, a minimum of 0 lets a read return 0 at once when no input waits, just as at
      // the end of input.
      settings.c_cc[VMIN] = mode == TerminalMode::NOT_CANONICAL ? 1 : 0;
      settings.c_cc[VTIME] = 0;
      break;
  }
  return ::tcsetattr(slave, TCSANOW, &settings) == 0;
}

bool deny_poll() {
  // Where there is no poll system call, the second test of ppoll stands in for it.
#ifdef __NR_poll
  constexpr unsigned POLL_CALL = __NR_poll;
#else
  constexpr unsigned POLL_CALL = __NR_ppoll;
#endif
  // Jump counts are relative to the next instruction: a match on the first test skips two and a
  // match on the second skips one, both landing on the EPERM return. Other calls fall through to
  // the allow.
  std::array<sock_filter, 5> filter = {{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, POLL_CALL, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ppoll, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  }};
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // An unprivileged process may install a filter only after giving up new privileges, so this
  // order matters. Neither step can be undone.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

std::optional<TemporaryFile> make_temporary_file() {
  std::string path = (std::filesystem::temp_directory_path() / "dollar-euro-test-XXXXXX").string();
  // mkostemp overwrites the X characters in place, so `path` then holds the real name.
  const int descriptor = ::mkostemp(path.data(), O_CLOEXEC);
  if (descriptor < 0) {
    return std::nullopt;
  }
  return TemporaryFile{lifted(descriptor), path};
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // A count of 0 is a failure too; retrying it could loop forever.
    if (count <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace test_support
