// The program started by a restrictive parent or inside a sandbox: a blocked SIGFPE, a denied
// signal handler, fstat or fcntl denied on the standard descriptors. Each session gives the
// bytes and the status of the same session started without the restriction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/restricted_start.h"
#include "tests/e2e/session_runner.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"
#include "tests/support/sanitizers.h"

namespace {

using e2e::InputKind;
using e2e::OutputKind;

struct RestrictedCase {
  const char* name;
  std::vector<std::string> restrictions;
  InputKind input;
  OutputKind output;
  std::string input_bytes;
  // What standard error receives, with and without the restriction, and the status.
  std::string standard_error;
  int exit_status;
};

void PrintTo(const RestrictedCase& c, std::ostream* out) {
  *out << c.name;
}

// The program under test: DOLLAR_EURO_PROGRAM from the environment, or the one built with the
// test. The runner would put the environment's program in the place of restricted_start, so
// the variable is taken away once it has been read.
const std::string& program() {
  static const std::string path = [] {
    const char* given = std::getenv("DOLLAR_EURO_PROGRAM");
    std::string chosen = given != nullptr && *given != '\0' ? given : DOLLAR_EURO_PROGRAM;
    ::unsetenv("DOLLAR_EURO_PROGRAM");
    if (test_support::SANITIZED) {
      // AddressSanitizer installs a SIGFPE handler of its own before main, and stops when the
      // sandbox denies it: it leaves SIGFPE to the program, whose denied handler is under test.
      const char* options = std::getenv("ASAN_OPTIONS");
      const std::string own = options != nullptr ? std::string(options) + ":" : "";
      ::setenv("ASAN_OPTIONS", (own + "handle_sigfpe=0").c_str(), 1);
    }
    return chosen;
  }();
  return path;
}

e2e::SessionSetup session(const RestrictedCase& c) {
  e2e::SessionSetup setup;
  setup.program = program();
  setup.input = c.input;
  setup.output = c.output;
  if (c.input == InputKind::TERMINAL) {
    // Typed ahead, all at once: each line with Enter.
    std::string typed = c.input_bytes;
    std::replace(typed.begin(), typed.end(), '\n', '\r');
    setup.keys.push_back(e2e::Keystrokes{0, typed});
  } else {
    setup.input_bytes = c.input_bytes;
  }
  return setup;
}

e2e::SessionSetup restricted_session(const RestrictedCase& c) {
  e2e::SessionSetup setup = session(c);
  setup.program = DOLLAR_EURO_RESTRICTED_START;
  setup.arguments = c.restrictions;
  setup.arguments.emplace_back("--");
  setup.arguments.push_back(program());
  return setup;
}

const std::string OVERFLOW_REPORT = test_support::math_report("6104", "overflow");
const std::string READ_ONLY_REPORT =
    test_support::write_report("6421", "file read-only or locked against writing");
const std::string TERMINAL_OVERFLOW_REPORT =
    test_support::read_report("6407", "terminal buffer overflow");
const std::string END_OF_FILE_REPORT = test_support::read_report("6501", "end of file encountered");

const std::vector<RestrictedCase>& restricted_cases() {
  static const std::vector<RestrictedCase> cases = {
      // The overflow report does not depend on the trap: a blocked signal or a handler that
      // cannot be installed leaves the overflow to the check of the product.
      {"BlockedSigfpeOverflow",
       {"block-sigfpe"},
       InputKind::PIPE,
       OutputKind::PIPE,
       "e\n3e38\n",
       OVERFLOW_REPORT,
       1},
      {"BlockedSigfpeOverflowOnAFile",
       {"block-sigfpe"},
       InputKind::FILE,
       OutputKind::FILE,
       "d\n100\ne\n-3e38\n",
       OVERFLOW_REPORT,
       1},
      {"DeniedSigactionOverflow",
       {"deny-sigaction"},
       InputKind::PIPE,
       OutputKind::PIPE,
       "e\n3e38\n",
       OVERFLOW_REPORT,
       1},
      {"DeniedSigactionLargestConvertible",
       {"deny-sigaction"},
       InputKind::PIPE,
       OutputKind::PIPE,
       "e\n2.7464275E38\ne\n1e-45\nx\n",
       "",
       0},
      {"BlockedSigfpeAndDeniedSigaction",
       {"block-sigfpe", "deny-sigaction"},
       InputKind::FILE,
       OutputKind::PIPE,
       "e\n3e38\n",
       OVERFLOW_REPORT,
       1},
      // Without fstat, pipes and files are told apart from terminals by isatty alone.
      {"DeniedFstatPipes",
       {"deny-fstat"},
       InputKind::PIPE,
       OutputKind::PIPE,
       "d\n100\ne\n12.5\nx\n",
       "",
       0},
      {"DeniedFstatFiles",
       {"deny-fstat"},
       InputKind::FILE,
       OutputKind::FILE,
       "d\n100\ne\n12.5\nx\n",
       "",
       0},
      // A terminal is still one: a typed line of 131 characters is too long for it.
      {"DeniedFstatTerminal",
       {"deny-fstat"},
       InputKind::TERMINAL,
       OutputKind::TERMINAL,
       "d\n100\n" + std::string(131, '1') + "\n",
       TERMINAL_OVERFLOW_REPORT,
       1},
      {"DeniedFstatEndOfInput",
       {"deny-fstat"},
       InputKind::PIPE,
       OutputKind::FILE,
       "d\n100\n",
       END_OF_FILE_REPORT,
       1},
      {"DeniedFstatNullDevice",
       {"deny-fstat"},
       InputKind::NULL_DEVICE,
       OutputKind::PIPE,
       "",
       END_OF_FILE_REPORT,
       1},
      // Without fcntl's answer a descriptor open for reading alone is still no closed one.
      {"DeniedGetflReadOnlyOutput",
       {"deny-getfl"},
       InputKind::PIPE,
       OutputKind::READ_ONLY,
       "d\n100\nx\n",
       READ_ONLY_REPORT,
       1},
      {"DeniedFstatAndGetflReadOnlyOutput",
       {"deny-fstat", "deny-getfl"},
       InputKind::FILE,
       OutputKind::READ_ONLY,
       "d\n100\nx\n",
       READ_ONLY_REPORT,
       1},
      {"DeniedFstatAndGetflPipes",
       {"deny-fstat", "deny-getfl"},
       InputKind::PIPE,
       OutputKind::PIPE,
       "d\n100\nx\n",
       "",
       0},
  };
  return cases;
}

class RestrictedProcess : public ::testing::TestWithParam<RestrictedCase> {};

TEST_P(RestrictedProcess, GivesTheBytesAndStatusOfAnUnrestrictedRun) {
  const RestrictedCase& c = GetParam();
  const e2e::SessionResult result = e2e::run_session(restricted_session(c));
  ASSERT_EQ(result.harness_error, "");
  if (result.exited && result.exit_status == restricted_start::UNAVAILABLE_STATUS &&
      result.standard_error.starts_with(restricted_start::UNAVAILABLE_TEXT)) {
    GTEST_SKIP() << result.standard_error;
  }
  const e2e::SessionResult plain = e2e::run_session(session(c));
  ASSERT_EQ(plain.harness_error, "");
  ASSERT_EQ(test_support::escaped(plain.standard_error), test_support::escaped(c.standard_error));
  ASSERT_EQ(plain.exit_status, c.exit_status);

  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited) << "killed by signal " << result.signal_number;
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(test_support::escaped(result.standard_error), test_support::escaped(c.standard_error));
  EXPECT_EQ(test_support::escaped(result.standard_output),
            test_support::escaped(plain.standard_output));
}

INSTANTIATE_TEST_SUITE_P(Restricted, RestrictedProcess, ::testing::ValuesIn(restricted_cases()),
                         [](const ::testing::TestParamInfo<RestrictedCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
