#include "dialog/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_console.h"

namespace {

using platform::DeviceKind;
using test_support::escaped;

class Dialog : public test_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    dialog::detail::reset_dialog_state();
  }

  std::vector<std::string> output_writes() const {
    std::vector<std::string> bytes;
    for (const auto& call : console.writes()) {
      if (call.descriptor == 1) {
        bytes.push_back(escaped(call.bytes));
      }
    }
    return bytes;
  }
};

const std::vector<std::string> BANNER_WRITES = {
    "*   * *   * ****     *   * *****   ***",
    "\\r\\n*   * *   * *   *    *   *     *  *   *",
    "\\r\\n*   * *   * *   *    *   *    *   *   *",
    "\\r\\n***** *   * ****     *****   *     ****",
    "\\r\\n*   * *   * *            *   *        *",
    "\\r\\n*   * *   * *            *   *        *",
    "\\r\\n*   *  ***  *            *   *     ***   Quorvandelith",
    "\\r\\n",
};

const std::vector<std::string> QUESTION_WRITES = {
    "\\r\\nChoose the currency that you want to convert from?",
    "\\r\\nIf you want to convert dollar to euro, enter d",
    "\\r\\nIf you want to convert euro to dollar, enter e",
};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Both streams on one terminal: each input statement ends the prompt line before it reads,
// and the typed line's own Enter ends it for the next record.
TEST_F(Dialog, TerminalSessionWritesEachPieceInOrder) {
  use_console(DeviceKind::CHARACTER, DeviceKind::CHARACTER);
  console.script_read("d\r\n");
  console.script_read("100\r\n");
  console.script_read("x\r\n");
  EXPECT_EQ(run_to_exit([] { dialog::dialog_main(); }), 0);
  const std::vector<std::string> expected = joined({
      BANNER_WRITES,
      QUESTION_WRITES,
      {"\\r\\n", "\\r\\nPlease enter the dollars:", "\\r\\n",
       "     100.000000 dollar is       80.700000 euro", "\\r\\n"},
      QUESTION_WRITES,
      {"\\r\\n", "\\r\\nInvalid input", "\\r\\n", "Stop - Program terminated.\\r\\n", "\\r\\n"},
  });
  EXPECT_EQ(output_writes(), expected);
  EXPECT_EQ(console.output(2), "");
}

TEST_F(Dialog, RedirectedSessionPrecedesEveryRecordButTheFirstWithCrLf) {
  console.script_read("e\n12.5\nx\n");
  EXPECT_EQ(run_to_exit([] { dialog::dialog_main(); }), 0);
  const std::vector<std::string> expected = joined({
      BANNER_WRITES,
      QUESTION_WRITES,
      {"\\r\\n", "\\r\\nPlease enter the euros:",
       "\\r\\n      12.500000 euro is       15.487500 dollar", "\\r\\n"},
      QUESTION_WRITES,
      {"\\r\\n", "\\r\\nInvalid input", "\\r\\n", "Stop - Program terminated.\\r\\n", "\\r\\n"},
  });
  EXPECT_EQ(output_writes(), expected);
}

TEST_F(Dialog, NullAnswerAtTheFirstStepIsRefusedAndLaterOnesReuseThePreviousAnswer) {
  console.script_read(",\n");
  EXPECT_EQ(run_to_exit([] { dialog::dialog_main(); }), 0);
  EXPECT_NE(console.output(1).find("Invalid input"), std::string::npos);

  use_console(DeviceKind::PIPE, DeviceKind::PIPE);
  dialog::detail::reset_dialog_state();
  console.script_read("e\n2\n,\n,\nx\n");
  EXPECT_EQ(run_to_exit([] { dialog::dialog_main(); }), 0);
  const std::string out = console.output(1);
  SCOPED_TRACE(escaped(out));
  // The null amount converts the euro amount read before: 2 euros again.
  EXPECT_NE(out.find("       2.000000 euro is        2.478000 dollar\r\n\r\nChoose"),
            std::string::npos);
  const size_t first = out.find("2.000000 euro is");
  EXPECT_NE(out.find("2.000000 euro is", first + 1), std::string::npos);
}

TEST_F(Dialog, EndOfInputAtThePromptIsReportedAndTheExitEndsTheLine) {
  console.script_read("d\n");
  EXPECT_EQ(run_to_exit([] { dialog::dialog_main(); }), 1);
  EXPECT_EQ(escaped(console.output(2)),
            "\\r\\nrun-time error F6501: READ(CON)\\r\\n- end of file encountered\\r\\n");
  const std::string out = console.output(1);
  EXPECT_EQ(escaped(out.substr(out.size() - 27)), escaped("Please enter the dollars:\r\n"));
}

}  // namespace
