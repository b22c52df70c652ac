/*
 * Drives the dialog against a scripted console and compares its writes, error reports, exit status
 * and stored amounts with fixed expectations. A test scripts the input first, builds a dialog on
 * the fixture's units and then runs the whole loop under `run_to_exit`, or one step with
 * `convert_once()`. The check handed to the dialog receives nothing but the product, so it reaches
 * the fixture's vector through a file-level pointer that is valid only between `SetUp` and
 * `TearDown`.
 */
#include "dialog/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/termination.h"
#include "tests/support/console_test.h"
#include "tests/support/escaped.h"
#include "tests/support/report_text.h"

namespace {

using platform::DeviceKind;
using test_support::escaped;

// Products the dialog handed to its check, in order.
std::vector<float>* checked_products = nullptr;

void record_product(float product) {
  // The pointer is used unchecked, so a dialog built with this check may only convert while a
  // fixture is set up.
  checked_products->push_back(product);
}

class Dialog : public test_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    checked_products = &products;
  }
  void TearDown() override {
    // Cleared before the fixture and its vector are destroyed, so the pointer does not outlive
    // what it points to.
    checked_products = nullptr;
    ConsoleTest::TearDown();
  }

  // A fresh dialog on the current console: no answer, both amounts zero.
  dialog::Dialog make_dialog() { return dialog::Dialog(units(), record_product); }

  // GoogleTest builds a new fixture object for each test, so this starts empty every time.
  std::vector<float> products;

  // Keeps one entry per write to descriptor 1, so a test sees how the output is cut into writes
  // and not just the joined bytes. The entries are escaped, which is why the expected texts spell
  // a line end as a doubled backslash sequence.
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

// A record carries the CR LF its predecessor owes at its own front. The first line therefore has
// none, and the closing entry is an empty record that writes nothing but the line end owed by the
// line above it.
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

// Flattens the parts in order, so shared blocks such as the question can be repeated between the
// writes particular to one session.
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
  dialog::Dialog dialog = make_dialog();
  EXPECT_EQ(run_to_exit([&] { dialog.dialog_main(); }), 0);
  // The lone CR LF after the question comes from the answer statement, which ends the hint line
  // before reading. Enter then settles that line, so the empty record that follows has no bytes to
  // write, yet it still owes the CR LF in front of the prompt. The result line has no CR LF in
  // front for the same reason: Enter already ended the prompt line. 100 * 0.807 gives 80.7.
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
  // One scripted read holds all three lines, so each input statement has to take just its own line
  // and leave the rest for the next.
  console.script_read("e\n12.5\nx\n");
  dialog::Dialog dialog = make_dialog();
  EXPECT_EQ(run_to_exit([&] { dialog.dialog_main(); }), 0);
  // Input takes no part in the line ends here. The lone CR LF after the question belongs to the
  // empty record, and the result line brings the CR LF that the prompt still owes. 12.5 * 1.239
  // gives 15.4875.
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
  // A comma alone is a null value and leaves the answer as it was. In a fresh dialog that is
  // neither d nor e, so it is refused with status 0.
  console.script_read(",\n");
  dialog::Dialog refusing = make_dialog();
  EXPECT_EQ(run_to_exit([&] { refusing.dialog_main(); }), 0);
  EXPECT_NE(console.output(1).find("Invalid input"), std::string::npos);

  use_console(DeviceKind::PIPE, DeviceKind::PIPE);
  // The first step reads e and 2, the second gets two nulls and so repeats e with 2 euros, and x
  // ends the loop.
  console.script_read("e\n2\n,\n,\nx\n");
  dialog::Dialog reusing = make_dialog();
  EXPECT_EQ(run_to_exit([&] { reusing.dialog_main(); }), 0);
  const std::string out = console.output(1);
  SCOPED_TRACE(escaped(out));
  // The null amount converts the euro amount read before: 2 euros again.
  EXPECT_NE(out.find("       2.000000 euro is        2.478000 dollar\r\n\r\nChoose"),
            std::string::npos);
  // Searching on from `first + 1` demands a second result line. Should the first be absent, `npos
  // + 1` wraps to 0 and the second search fails as well.
  const size_t first = out.find("2.000000 euro is");
  EXPECT_NE(out.find("2.000000 euro is", first + 1), std::string::npos);
}

TEST_F(Dialog, EndOfInputAtThePromptIsReportedAndTheExitEndsTheLine) {
  console.script_read("d\n");
  dialog::Dialog dialog = make_dialog();
  EXPECT_EQ(run_to_exit([&] { dialog.dialog_main(); }), 1);
  EXPECT_EQ(escaped(console.output(2)),
            escaped(test_support::read_report("6501", "end of file encountered")));
  const std::string out = console.output(1);
  // The prompt has 25 characters and the CR LF two, hence 27. The line end comes from the exit, as
  // the prompt line was still open when the input ended.
  EXPECT_EQ(escaped(out.substr(out.size() - 27)), escaped("Please enter the dollars:\r\n"));
}

// A step driven on its own: the answer and both amounts stay in the dialog for the next step,
// and the product is checked before its result line is written.
TEST_F(Dialog, StepKeepsItsAnswerAndAmountsAndChecksTheProductBeforeTheResultLine) {
  console.script_read("e\n100\n");
  dialog::Dialog dialog = make_dialog();
  dialog.convert_once();
  EXPECT_EQ(dialog.choice(), 'e');
  EXPECT_EQ(dialog.euro_amount(), 100.0f);
  // Both factors are float so that the exact comparison holds: the product is stored as
  // 123.89999389648438, which is not equal to the double 123.9.
  EXPECT_EQ(dialog.dollar_amount(), 100.0f * 1.239f);
  // One element also proves that the check ran exactly once in the step.
  EXPECT_EQ(products, (std::vector<float>{100.0f * 1.239f}));
  EXPECT_NE(console.output(1).find("     100.000000 euro is      123.900000 dollar"),
            std::string::npos);
}

// A check that ends the program (as the overflow report does) leaves no result line.
TEST_F(Dialog, CheckThatEndsTheProgramLeavesNoResultLine) {
  console.script_read("d\n5\n");
  dialog::Dialog dialog(units(), [](float) { runtime::exit_program(1); });
  // A single step normally returns, but here the check exits in the middle of it, so the call
  // needs `run_to_exit`.
  EXPECT_EQ(run_to_exit([&] { dialog.convert_once(); }), 1);
  const std::string out = console.output(1);
  EXPECT_EQ(out.find("dollar is"), std::string::npos) << escaped(out);
}

}  // namespace
