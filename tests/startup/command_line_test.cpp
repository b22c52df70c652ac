/*
 * Checks how the words of the command line choose a text to print, and how that text is written.
 * requested_text gives an empty view unless a lone option asks for help or the version;
 * write_requested_text puts the text out and ends the program with a status that depends on the
 * write. The first part needs no console, the second uses the recording one.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/console_test.h"

namespace {

enum class Answer { NONE, HELP, VERSION };

struct WordsCase {
  const char* name;
  std::vector<const char*> words;  // the program's name first, as the process gets them
  Answer answer;
};

// A longer word and a shorter one, "--helpful" and "--vers", rule out matching by prefix in either
// direction. A repeated option is no longer alone and so gives nothing.
const std::vector<WordsCase> WORDS_CASES = {
    {"NoWordsAtAll", {}, Answer::NONE},
    {"ProgramNameOnly", {"dollar-euro"}, Answer::NONE},
    {"Help", {"dollar-euro", "--help"}, Answer::HELP},
    {"Version", {"dollar-euro", "--version"}, Answer::VERSION},
    {"HelpAndMore", {"dollar-euro", "--help", "--help"}, Answer::NONE},
    {"OtherWord", {"dollar-euro", "--helpful"}, Answer::NONE},
    {"Prefix", {"dollar-euro", "--vers"}, Answer::NONE},
};

class RequestedText : public ::testing::TestWithParam<WordsCase> {};

TEST_P(RequestedText, IsTheAnswerOfALoneOptionOnly) {
  std::vector<const char*> words = GetParam().words;
  const int count = static_cast<int>(words.size());
  // A process gets its words with a null pointer after the last one, which the count leaves out.
  // With count 0 even the array pointer is null, so requested_text must check the count before it
  // reads a word.
  words.push_back(nullptr);
  const std::string_view text = startup::requested_text(count, count == 0 ? nullptr : words.data());
  switch (GetParam().answer) {
    case Answer::NONE:
      EXPECT_EQ(text, "");
      break;
    case Answer::HELP:
      EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: dollar-euro [--help | --version]");
      break;
    case Answer::VERSION:
      // The two adjacent literals are joined at compile time, so DOLLAR_EURO_VERSION must be a
      // string literal.
      EXPECT_EQ(text.substr(0, text.find('\n')), "dollar-euro " DOLLAR_EURO_VERSION);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Words, RequestedText, ::testing::ValuesIn(WORDS_CASES),
                         [](const ::testing::TestParamInfo<WordsCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

TEST(RequestedText, BothTextsEndEveryLineWithALineFeedAlone) {
  const char* help[] = {"dollar-euro", "--help", nullptr};
  const char* version[] = {"dollar-euro", "--version", nullptr};
  for (const std::string_view text :
       {startup::requested_text(2, help), startup::requested_text(2, version)}) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    // Fatal, because back() on an empty view is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
  }
}

class WriteRequestedText : public test_support::ConsoleTest {};

TEST_F(WriteRequestedText, WritesTheTextInOneWriteAndEndsWithStatusZero) {
  EXPECT_EQ(run_to_exit([&] { startup::write_requested_text(console, "dollar-euro 9.9.9\n"); }), 0);
  ASSERT_EQ(console.writes().size(), 1u);
  EXPECT_EQ(console.writes()[0].descriptor, platform::STANDARD_OUTPUT);
  EXPECT_EQ(console.writes()[0].bytes, "dollar-euro 9.9.9\n");
  // The text goes out without a read from the console, so the program does not wait for input
  // first.
  EXPECT_EQ(console.read_calls(), 0);
}

TEST_F(WriteRequestedText, AFailedWriteIsToldOnStandardErrorWithStatusOne) {
  for (const platform::WriteError error :
       {platform::WriteError::DEVICE_FULL, platform::WriteError::ACCESS_DENIED,
        platform::WriteError::OTHER}) {
    SCOPED_TRACE(static_cast<int>(error));
    // The output is compared as a whole, so the message of the previous pass must not still be
    // recorded.
    use_console(platform::DeviceKind::PIPE, platform::DeviceKind::PIPE);
    console.fail_writes(platform::STANDARD_OUTPUT, error);
    EXPECT_EQ(run_to_exit([&] { startup::write_requested_text(console, "text\n"); }), 1);
    EXPECT_EQ(console.output(platform::STANDARD_ERROR),
              "dollar-euro: standard output cannot take the text\n");
  }
}

TEST_F(WriteRequestedText, AReaderThatHasGoneIsNoFailure) {
  // A broken pipe counts as success: status 0 and nothing on standard error, unlike the three
  // errors above.
  console.fail_writes(platform::STANDARD_OUTPUT, platform::WriteError::BROKEN_PIPE);
  EXPECT_EQ(run_to_exit([&] { startup::write_requested_text(console, "text\n"); }), 0);
  EXPECT_EQ(console.output(platform::STANDARD_ERROR), "");
}

}  // namespace
