// The runner itself: a wrapper that fails before the program starts, as the Wine loader now
// and then does under load, does not pass for the program's own failure.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/session_runner.h"

namespace {

// A wrapper script that ends with status 1, writing nothing, on its first `failures` runs and
// runs the program on the others; every run adds a line to a count file.
class FailingWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("session-runner-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    count_ = directory_ / "runs";
    script_ = directory_ / "wrapper.sh";
    const char* previous = std::getenv("DOLLAR_EURO_WRAPPER");
    previous_wrapper_ = previous != nullptr ? previous : "";
    had_wrapper_ = previous != nullptr;
  }

  void TearDown() override {
    if (had_wrapper_) {
      ::setenv("DOLLAR_EURO_WRAPPER", previous_wrapper_.c_str(), 1);
    } else {
      ::unsetenv("DOLLAR_EURO_WRAPPER");
    }
    std::filesystem::remove_all(directory_);
  }

  void use_wrapper_failing(int failures) {
    std::ofstream(script_) << "echo run >> '" << count_.string() << "'\n"
                           << "[ \"$(wc -l < '" << count_.string() << "')\" -gt " << failures
                           << " ] || exit 1\n"
                           << "exec \"$@\"\n";
    // In front of the test run's own wrapper, if any, which then starts the program.
    ::setenv("DOLLAR_EURO_WRAPPER", ("sh " + script_.string() + " " + previous_wrapper_).c_str(),
             1);
  }

  int runs() const {
    std::ifstream file(count_);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    int lines = 0;
    for (const char c : text) {
      lines += c == '\n' ? 1 : 0;
    }
    return lines;
  }

  static e2e::SessionSetup session() {
    e2e::SessionSetup setup;
    setup.program = DOLLAR_EURO_PROGRAM;
    setup.input = e2e::InputKind::PIPE;
    setup.output = e2e::OutputKind::PIPE;
    setup.input_bytes = "x\n";
    return setup;
  }

 private:
  std::filesystem::path directory_;
  std::filesystem::path count_;
  std::filesystem::path script_;
  std::string previous_wrapper_;
  bool had_wrapper_ = false;
};

TEST_F(FailingWrapper, ThatFailsOnceIsStartedAgainAndTheProgramRuns) {
  use_wrapper_failing(1);
  const e2e::SessionResult result = e2e::run_session(session());
  EXPECT_EQ(result.harness_error, "");
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.standard_output.find("Invalid input"), std::string::npos);
  EXPECT_EQ(runs(), 2);
}

TEST_F(FailingWrapper, ThatAlwaysFailsIsTriedThreeTimesAndItsFailureShows) {
  use_wrapper_failing(1000);
  const e2e::SessionResult result = e2e::run_session(session());
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(runs(), 3);
}

}  // namespace
