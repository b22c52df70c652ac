#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/posix_fixtures.h"

// The floating-point unit and the signal dispositions of the program's own process, as its
// start-up leaves them: the test traces the built program and stops it when it first reads
// standard input, after the banner and before any arithmetic, to read its registers from
// outside. The program is run as it is shipped, with nothing of its start-up done by the test.
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__linux__)

// What the tracer sees at the entry of the program's first read of standard input.
struct StateAtFirstRead {
  uint16_t control_word = 0;
  uint16_t status_word = 0;
  uint32_t mxcsr = 0;
  // The signal sets of /proc/<pid>/status: caught, blocked, ignored.
  uint64_t caught = 0;
  uint64_t blocked = 0;
  uint64_t ignored = 0;
};

// The child's status when the system does not let it be traced.
constexpr int TRACING_REFUSED = 126;

struct TracedRun {
  std::optional<StateAtFirstRead> state;  // empty when the program never read its input
  int wait_status = 0;
  std::string output;
};

bool in_set(uint64_t set, int signal_number) {
  return ((set >> (signal_number - 1)) & 1u) != 0;
}

// The hexadecimal set on the line of /proc/<pid>/status that starts with `key`.
uint64_t signal_set(const std::string& status_text, const std::string& key) {
  const std::size_t at = status_text.find("\n" + key + ":\t");
  return at == std::string::npos
             ? 0
             : std::stoull(status_text.substr(at + key.size() + 3), nullptr, 16);
}

StateAtFirstRead state_of(pid_t pid) {
  StateAtFirstRead state;
#if defined(__x86_64__)
  user_fpregs_struct registers{};
  const bool read = ::ptrace(PTRACE_GETFPREGS, pid, nullptr, &registers) == 0;
#else
  // 32-bit x86 keeps the SSE register apart from the x87 state, in the extended set.
  user_fpxregs_struct registers{};
  const bool read = ::ptrace(PTRACE_GETFPXREGS, pid, nullptr, &registers) == 0;
#endif
  if (read) {
    state.control_word = registers.cwd;
    state.status_word = registers.swd;
    state.mxcsr = registers.mxcsr;
  }
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  state.caught = signal_set(text, "SigCgt");
  state.blocked = signal_set(text, "SigBlk");
  state.ignored = signal_set(text, "SigIgn");
  return state;
}

// Runs the program on `input` (through a pipe) under ptrace, stops at each system call until
// the first read of descriptor 0, takes the state there and lets the run finish untraced.
TracedRun run_traced(const std::string& input) {
  TracedRun run;
  std::optional<test_support::Pipe> in = test_support::make_pipe();
  std::optional<test_support::Pipe> out = test_support::make_pipe();
  if (!in || !out || !test_support::write_all(in->write_end.get(), input)) {
    ADD_FAILURE() << "no pipes for the program";
    return run;
  }
  in->write_end.reset();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in->read_end.get(), 0);
    ::dup2(out->write_end.get(), 1);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      ::_exit(TRACING_REFUSED);
    }
    ::execl(DOLLAR_EURO_PROGRAM, DOLLAR_EURO_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  out->write_end.reset();
  // The stop at the exec, then one stop at each entry and exit of a system call.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int pass_signal = 0;
  while (WIFSTOPPED(status)) {
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_read &&
          info.entry.args[0] == 0) {
        run.state = state_of(pid);
        ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        ::waitpid(pid, &status, 0);
        break;
      }
    } else if (WSTOPSIG(status) != SIGTRAP) {
      pass_signal = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, pass_signal);
    pass_signal = 0;
    ::waitpid(pid, &status, 0);
  }
  run.wait_status = status;
  char bytes[4096];
  for (ssize_t count; (count = ::read(out->read_end.get(), bytes, sizeof bytes)) > 0;) {
    run.output.append(bytes, static_cast<std::size_t>(count));
  }
  return run;
}

#if defined(DOLLAR_EURO_FP_FALLBACK)
// The traps are never enabled: every SSE exception stays masked.
constexpr uint32_t EXPECTED_MXCSR = 0x1F80;
#else
// Invalid operation, division by zero and overflow unmasked; no flag set, round to nearest, no
// flush to zero nor denormals read as zero.
constexpr uint32_t EXPECTED_MXCSR = 0x1900;
#endif

TEST(StartUpState, FirstReadFindsDoublePrecisionTheTrapsAndTheirHandler) {
  const TracedRun run = run_traced("x\n");
  ASSERT_FALSE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == TRACING_REFUSED)
      << "this system lets no process be traced (ptrace)";
  ASSERT_TRUE(run.state.has_value()) << "the program never read its standard input";
  const StateAtFirstRead& state = *run.state;
  // 0x02F2 loaded: 53-bit precision, invalid, division by zero and overflow unmasked, round to
  // nearest; the hardware does not keep bit 7.
  EXPECT_EQ(state.control_word, 0x0272) << std::hex << state.control_word;
  EXPECT_EQ(state.status_word, 0) << std::hex << state.status_word;
  EXPECT_EQ(state.mxcsr, EXPECTED_MXCSR) << std::hex << state.mxcsr;
  EXPECT_TRUE(in_set(state.caught, SIGFPE));
  EXPECT_FALSE(in_set(state.blocked, SIGFPE));
  EXPECT_TRUE(in_set(state.ignored, SIGPIPE));
  EXPECT_TRUE(in_set(state.ignored, SIGXFSZ));
  // Traced up to its first read, the program goes on as it would untraced.
  ASSERT_TRUE(WIFEXITED(run.wait_status)) << run.wait_status;
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);
  EXPECT_NE(run.output.find("Invalid input\r\nStop - Program terminated.\r\n"), std::string::npos)
      << run.output;
}

#endif

}  // namespace
