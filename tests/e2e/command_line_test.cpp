// The command line as a user gives it: a lone --help or --version is answered on standard
// output with LF line ends, before anything of the dialog; every other command line is
// ignored, so the dialog's bytes are those of a run without arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/session_runner.h"
#include "tests/support/escaped.h"

namespace {

using e2e::InputKind;
using e2e::OutputKind;

// The raw string stops just after the opening parenthesis of its last line, so that
// DOLLAR_EURO_MANUAL_PAGE can be joined in before the closing one. Line breaks inside the literal
// are expected bytes, so rewrapping the text changes what the test demands.
const std::string EXPECTED_HELP = std::string(R"(Usage: dollar-euro [--help | --version]

Converts amounts of money between dollars and euros at fixed rates: 0.807 from
dollars to euros and 1.239 from euros to dollars. It asks, step after step,
which currency to convert from and the amount, and prints the amount with its
value in the other currency.

It reads its answers (d for dollars, e for euros) and the amounts from standard
input, one per line, typed at a terminal or sent through a pipe or a file, and
writes the dialog to standard output. Any other answer ends it.

  --help     print this help and exit
  --version  print the version and the licence and exit
Any other argument is ignored.

Exit status:
  0  after an answer other than d or e
  1  after an error report on standard error: an amount that is not a number
     or out of range, the end of the input, a failed read or write, an
     overflowing conversion

Manual page: man dollar-euro ()") +
                                  DOLLAR_EURO_MANUAL_PAGE + ")\n";

const std::string EXPECTED_VERSION = std::string("dollar-euro ") + DOLLAR_EURO_VERSION +
                                     "\nCopyright (c) 2026 The dollar-euro authors. MIT License.\n";

// Starts one session of the program and returns what it left behind. A caller has to look at
// harness_error before the other fields, since a session that could not be set up says nothing
// about the program.
e2e::SessionResult run(std::vector<std::string> arguments, InputKind input, OutputKind output,
                       std::string input_bytes = "") {
  e2e::SessionSetup setup;
  setup.program = DOLLAR_EURO_PROGRAM;
  setup.arguments = std::move(arguments);
  setup.input = input;
  setup.output = output;
  setup.input_bytes = std::move(input_bytes);
  return e2e::run_session(setup);
}

// One command line that is answered with a text, and its full outcome. standard_output is compared
// only when captures_output holds for `output`; standard_error and exit_status are compared in
// every case.
struct AnsweredCase {
  const char* name;
  std::vector<std::string> arguments;
  InputKind input;
  OutputKind output;
  std::string standard_output;
  std::string standard_error;
  int exit_status;
};

// The closed and null inputs show that the answer needs nothing from standard input: start_program
// writes it before it classifies the descriptors. The list is built on the first call and copies
// EXPECTED_HELP and EXPECTED_VERSION, so both must be initialised by then.
const std::vector<AnsweredCase>& answered_cases() {
  static const std::vector<AnsweredCase> cases = {
      {"HelpOnAPipe", {"--help"}, InputKind::CLOSED, OutputKind::PIPE, EXPECTED_HELP, "", 0},
      {"HelpInAFile", {"--help"}, InputKind::NULL_DEVICE, OutputKind::FILE, EXPECTED_HELP, "", 0},
      {"VersionOnAPipe",
       {"--version"},
       InputKind::CLOSED,
       OutputKind::PIPE,
       EXPECTED_VERSION,
       "",
       0},
      {"VersionInAFile", {"--version"}, InputKind::PIPE, OutputKind::FILE, EXPECTED_VERSION, "", 0},
      // The reader has gone: nobody wants the text, and no signal ends the program.
      {"HelpIntoAPipeWithoutReader",
       {"--help"},
       InputKind::PIPE,
       OutputKind::WIDOWED_PIPE,
       "",
       "",
       0},
      {"VersionIntoAPipeWithoutReader",
       {"--version"},
       InputKind::CLOSED,
       OutputKind::WIDOWED_PIPE,
       "",
       "",
       0},
      {"HelpOnAFullDeviceFails",
       {"--help"},
       InputKind::PIPE,
       OutputKind::FULL_DEVICE,
       "",
       "dollar-euro: standard output cannot take the text\n",
       1},
      {"VersionOnAClosedOutputFails",
       {"--version"},
       InputKind::PIPE,
       OutputKind::CLOSED,
       "",
       "dollar-euro: standard output cannot take the text\n",
       1},
  };
  return cases;
}

class AnsweredCommandLine : public ::testing::TestWithParam<AnsweredCase> {};

TEST_P(AnsweredCommandLine, WritesTheTextAloneAndExits) {
  const AnsweredCase& answered = GetParam();
  const e2e::SessionResult result = run(answered.arguments, answered.input, answered.output);
  ASSERT_EQ(result.harness_error, "");
  EXPECT_FALSE(result.timed_out);
  if (e2e::captures_output(answered.output)) {
    EXPECT_EQ(test_support::escaped(result.standard_output),
              test_support::escaped(answered.standard_output));
  }
  EXPECT_EQ(result.standard_error, answered.standard_error);
  // A write to a pipe without a reader raises SIGPIPE, whose default action kills the process. In
  // the WithoutReader cases this check would then fail and name the signal, where the exit status
  // alone would not explain it.
  EXPECT_TRUE(result.exited) << "killed by signal " << result.signal_number;
  EXPECT_EQ(result.exit_status, answered.exit_status);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, AnsweredCommandLine, ::testing::ValuesIn(answered_cases()),
                         [](const ::testing::TestParamInfo<AnsweredCase>& case_info) {
                           // GoogleTest needs these names to be unique within the suite and made
                           // of letters, digits and underscores, so a new case must not use blanks
                           // or hyphens in its name.
                           return std::string(case_info.param.name);
                         });

struct IgnoredCase {
  const char* name;
  std::vector<std::string> arguments;
};

// Each case misses one condition of requested_text, which wants exactly one argument equal to a
// whole word. {"--help", "x"} makes the argument count 3, with the program name included, and is
// turned away by the count; "--help=all" has the right count of 2 but equals neither word.
const std::vector<IgnoredCase>& ignored_cases() {
  static const std::vector<IgnoredCase> cases = {
      {"UnknownOption", {"--foo"}},
      {"HelpWithAnotherArgument", {"--help", "x"}},
      {"VersionAfterAnotherArgument", {"x", "--version"}},
      {"HelpAndVersion", {"--help", "--version"}},
      {"ShortH", {"-h"}},
      {"UpperCaseHelp", {"--HELP"}},
      {"HelpWithAValue", {"--help=all"}},
      {"EmptyArgument", {""}},
  };
  return cases;
}

class IgnoredCommandLine : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredCommandLine, RunsTheDialogAsWithoutArguments) {
  // A short dialog that ends normally: d chooses dollars, 100 is converted, and x is refused at
  // the next question, which stops the program with status 0.
  const std::string input = "d\n100\nx\n";
  // The run without arguments supplies the expected output, so this test needs no copy of the
  // dialog's texts.
  const e2e::SessionResult plain = run({}, InputKind::PIPE, OutputKind::PIPE, input);
  const e2e::SessionResult result =
      run(GetParam().arguments, InputKind::PIPE, OutputKind::PIPE, input);
  ASSERT_EQ(result.harness_error, "");
  ASSERT_EQ(plain.harness_error, "");
  // Guards the comparison below: if neither run reached the dialog, two empty outputs would
  // compare equal and the test would pass without showing anything.
  EXPECT_NE(plain.standard_output.find("Please enter the dollars:"), std::string::npos);
  EXPECT_EQ(test_support::escaped(result.standard_output),
            test_support::escaped(plain.standard_output));
  EXPECT_EQ(result.standard_error, "");
  EXPECT_TRUE(result.exited) << "killed by signal " << result.signal_number;
  EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, IgnoredCommandLine, ::testing::ValuesIn(ignored_cases()),
                         [](const ::testing::TestParamInfo<IgnoredCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
