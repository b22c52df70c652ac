// Starts a program as a restrictive parent or a sandbox would: with SIGFPE blocked, or under a
// seccomp filter that denies some system calls on descriptors 0, 1 and 2 with EPERM.
//
// Usage: restricted_start RESTRICTION... -- PROGRAM [ARGUMENT...]
//   block-sigfpe    SIGFPE blocked in the signal mask the program inherits
//   deny-fstat      fstat, newfstatat and statx of descriptors 0, 1 and 2 fail
//   deny-getfl      fcntl(F_GETFL) of descriptors 0, 1 and 2 fails
//   deny-sigaction  rt_sigaction for SIGFPE fails
// Exits with UNAVAILABLE_STATUS and a line on standard error starting with UNAVAILABLE_TEXT
// when the system has no seccomp filters; with 127 when the program cannot be started.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "tests/e2e/restricted_start.h"

namespace {

#if defined(__x86_64__)
constexpr uint32_t AUDIT_ARCHITECTURE = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr uint32_t AUDIT_ARCHITECTURE = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr uint32_t AUDIT_ARCHITECTURE = AUDIT_ARCH_AARCH64;
#elif defined(__s390x__)
constexpr uint32_t AUDIT_ARCHITECTURE = AUDIT_ARCH_S390X;
#else
constexpr uint32_t AUDIT_ARCHITECTURE = 0;
#endif

constexpr int EXEC_FAILED_STATUS = 127;
// The highest descriptor a rule applies to: standard error.
constexpr uint32_t LAST_STANDARD_DESCRIPTOR = 2;

// The offset of the low 32 bits of system call argument `index` in seccomp_data.
constexpr uint32_t argument_low_word(uint32_t index) {
  constexpr uint32_t ARGUMENT_SIZE = 8;
  constexpr uint32_t HIGH_WORD = 4;
  return static_cast<uint32_t>(offsetof(seccomp_data, args)) + index * ARGUMENT_SIZE +
         (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? HIGH_WORD : 0);
}

// A condition on the low 32 bits of an argument.
struct Condition {
  uint32_t argument;
  bool at_most;  // the argument is at most `value`; otherwise it equals `value`
  uint32_t value;
};

sock_filter statement(uint16_t code, uint32_t value) {
  return BPF_STMT(code, value);
}

sock_filter jump(uint16_t code, uint32_t value, uint8_t if_true, uint8_t if_false) {
  return BPF_JUMP(code, value, if_true, if_false);
}

// Appends: when the call is `number` and every condition holds, it fails with EPERM.
void deny(std::vector<sock_filter>& program, long number,
          const std::vector<Condition>& conditions) {
  const auto size = static_cast<uint8_t>(3 + 2 * conditions.size());
  // Each jump that fails goes past the rule's return, to the rule after it.
  const auto past_rule = [&](size_t index) { return static_cast<uint8_t>(size - index - 1); };
  program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  program.push_back(
      jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, past_rule(1)));
  for (size_t i = 0; i < conditions.size(); ++i) {
    const Condition& condition = conditions[i];
    const size_t at = 2 + 2 * i + 1;
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, argument_low_word(condition.argument)));
    program.push_back(condition.at_most
                          ? jump(BPF_JMP | BPF_JGT | BPF_K, condition.value, past_rule(at), 0)
                          : jump(BPF_JMP | BPF_JEQ | BPF_K, condition.value, 0, past_rule(at)));
  }
  program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
}

const Condition STANDARD_DESCRIPTOR{0, true, LAST_STANDARD_DESCRIPTOR};

[[noreturn]] void unavailable(const char* why) {
  std::fprintf(stderr, "%s: %s\n", restricted_start::UNAVAILABLE_TEXT.data(), why);
  std::_Exit(restricted_start::UNAVAILABLE_STATUS);
}

[[noreturn]] void usage() {
  std::fputs("usage: restricted_start RESTRICTION... -- PROGRAM [ARGUMENT...]\n", stderr);
  std::_Exit(EXEC_FAILED_STATUS);
}

}  // namespace

int main(int argument_count, char** arguments) {
  std::vector<sock_filter> rules;
  int next = 1;
  for (; next < argument_count && std::string_view(arguments[next]) != "--"; ++next) {
    const std::string_view word = arguments[next];
    if (word == "block-sigfpe") {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGFPE);
      sigprocmask(SIG_BLOCK, &blocked, nullptr);
    } else if (word == "deny-fstat") {
      // Each machine has its own set of these calls: 32-bit ones add 64-bit variants.
#if defined(__NR_fstat)
      deny(rules, __NR_fstat, {STANDARD_DESCRIPTOR});
#endif
#if defined(__NR_fstat64)
      deny(rules, __NR_fstat64, {STANDARD_DESCRIPTOR});
#endif
#if defined(__NR_newfstatat)
      deny(rules, __NR_newfstatat, {STANDARD_DESCRIPTOR});
#endif
#if defined(__NR_fstatat64)
      deny(rules, __NR_fstatat64, {STANDARD_DESCRIPTOR});
#endif
      deny(rules, __NR_statx, {STANDARD_DESCRIPTOR});
    } else if (word == "deny-getfl") {
      deny(rules, __NR_fcntl, {STANDARD_DESCRIPTOR, {1, false, F_GETFL}});
#if defined(__NR_fcntl64)
      deny(rules, __NR_fcntl64, {STANDARD_DESCRIPTOR, {1, false, F_GETFL}});
#endif
    } else if (word == "deny-sigaction") {
      deny(rules, __NR_rt_sigaction, {{0, false, SIGFPE}});
    } else {
      usage();
    }
  }
  if (next + 1 >= argument_count) {
    usage();
  }
  if (!rules.empty()) {
    if (AUDIT_ARCHITECTURE == 0) {
      unavailable("no seccomp architecture known for this build");
    }
    std::vector<sock_filter> program = {
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        // Another architecture's calls have other numbers: they pass unfiltered.
        jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCHITECTURE, 1, 0),
        statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    program.insert(program.end(), rules.begin(), rules.end());
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
      unavailable(std::strerror(errno));
    }
  }
  ::execv(arguments[next + 1], &arguments[next + 1]);
  std::fprintf(stderr, "restricted_start: cannot start %s: %s\n", arguments[next + 1],
               std::strerror(errno));
  return EXEC_FAILED_STATUS;
}
