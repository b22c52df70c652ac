// How failures reach the user when the program runs beside others: many runs that share one
// error output each leave their report whole.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/transcript_texts.h"

namespace {

// Starts the program with standard input at its end, standard output discarded and standard
// error appended to `error_path`. Returns the child's process id.
pid_t start_at_end_of_input(const std::string& error_path) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open("/dev/null", O_WRONLY);
    const int error = ::open(error_path.c_str(), O_WRONLY | O_APPEND);
    if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(error, 2) < 0) {
      ::_exit(127);
    }
    ::execl(DOLLAR_EURO_PROGRAM, DOLLAR_EURO_PROGRAM, static_cast<char*>(nullptr));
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

  const std::string report = e2e::transcript::read_error("6501", "end of file encountered");
  std::string expected;
  for (int run = 0; run < RUNS; ++run) {
    expected += report;
  }
  EXPECT_TRUE(content.str() == expected)
      << "the reports are cut into each other: " << content.str().size() << " bytes";
}

}  // namespace
