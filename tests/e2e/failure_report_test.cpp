// How failures reach the user: output that a full device lost is reported wherever the
// device fills, up to the last line end, and many runs that share one error output each leave
// their report whole.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/session_runner.h"
#include "tests/e2e/transcript_texts.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

const std::string NO_SPACE_REPORT = test_support::write_report("6422", "no space left on device");
const std::string END_OF_FILE_REPORT = test_support::read_report("6501", "end of file encountered");

e2e::SessionSetup file_output_session(const std::string& input, long size_limit) {
  e2e::SessionSetup setup;
  setup.program = DOLLAR_EURO_PROGRAM;
  setup.input = e2e::InputKind::FILE;
  setup.output = e2e::OutputKind::FILE;
  setup.input_bytes = input;
  setup.output_size_limit = size_limit;
  return setup;
}

struct FillCase {
  const char* name;
  std::string input;
  // What the session ends with when nothing is lost.
  std::string error;
  int status;
};

void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name;
}

class DeviceFull : public ::testing::TestWithParam<FillCase> {};

// The device fills at every byte of the transcript in turn: the program writes exactly the
// bytes that fit, reports the loss once and exits with status 1. A report of the input side
// made before the loss (the end of the input) stays in front of it.
TEST_P(DeviceFull, AtEveryByteTheLossIsReportedOnce) {
  const FillCase& c = GetParam();
  const e2e::SessionResult whole = e2e::run_session(file_output_session(c.input, -1));
  ASSERT_EQ(whole.harness_error, "");
  ASSERT_EQ(whole.standard_error, c.error);
  ASSERT_EQ(whole.exit_status, c.status);
  const std::string& transcript = whole.standard_output;
  // The exit-time CR LF comes after the report of the input side.
  const size_t last_line_end = transcript.size() - e2e::transcript::LINE_END.size();

  for (size_t limit = 0; limit <= transcript.size(); ++limit) {
    SCOPED_TRACE("device full after " + std::to_string(limit) + " bytes");
    const e2e::SessionResult result =
        e2e::run_session(file_output_session(c.input, static_cast<long>(limit)));
    ASSERT_EQ(result.harness_error, "");
    ASSERT_TRUE(result.exited) << "killed by signal " << result.signal_number;
    if (limit == transcript.size()) {
      EXPECT_EQ(result.standard_output, transcript);
      EXPECT_EQ(result.standard_error, c.error);
      EXPECT_EQ(result.exit_status, c.status);
      continue;
    }
    ASSERT_EQ(test_support::escaped(result.standard_output),
              test_support::escaped(transcript.substr(0, limit)));
    const bool after_input_report = !c.error.empty() && limit >= last_line_end;
    ASSERT_EQ(test_support::escaped(result.standard_error),
              test_support::escaped((after_input_report ? c.error : "") + NO_SPACE_REPORT));
    ASSERT_EQ(result.exit_status, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(FailureReport, DeviceFull,
                         ::testing::Values(FillCase{"SessionEndingWithTheStopMessage",
                                                    "d\n100\ne\n12.5\nq\n", "", 0},
                                           FillCase{"SessionEndingAtTheEndOfTheInput",
                                                    "d\n100\ne\n", END_OF_FILE_REPORT, 1}),
                         [](const ::testing::TestParamInfo<FillCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Starts the program (behind the wrapper, if any) with standard input at its end, standard
// output discarded and standard error appended to `error_path`. Returns the child's process id.
pid_t start_at_end_of_input(const std::string& error_path) {
  std::vector<std::string> words = e2e::program_command(DOLLAR_EURO_PROGRAM);
  std::vector<char*> arguments;
  for (std::string& word : words) {
    arguments.push_back(word.data());
  }
  arguments.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open("/dev/null", O_WRONLY);
    const int error = ::open(error_path.c_str(), O_WRONLY | O_APPEND);
    if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(error, 2) < 0) {
      ::_exit(127);
    }
    ::execvp(arguments.front(), arguments.data());
    ::_exit(127);
  }
  return child;
}

TEST(FailureReport, ManyRunsSharingOneErrorFileLeaveEveryReportWhole) {
  constexpr int RUNS = 200;
  const std::filesystem::path error_path =
      std::filesystem::temp_directory_path() /
      ("dollar-euro-shared-error-" + std::to_string(::getpid()));
  std::ofstream(error_path).close();

  std::vector<pid_t> children;
  for (int run = 0; run < RUNS; ++run) {
    const pid_t child = start_at_end_of_input(error_path.string());
    ASSERT_GT(child, 0);
    children.push_back(child);
  }
  int failures = 0;
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
      ++failures;
    }
  }
  EXPECT_EQ(failures, 0) << "runs that did not exit with status 1";

  std::ifstream file(error_path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  std::filesystem::remove(error_path);

  const std::string report = test_support::read_report("6501", "end of file encountered");
  std::string expected;
  for (int run = 0; run < RUNS; ++run) {
    expected += report;
  }
  EXPECT_TRUE(content.str() == expected)
      << "the reports are cut into each other: " << content.str().size() << " bytes";
}

}  // namespace
