#pragma once

#include <string>
#include <string_view>

#include "tests/e2e/transcript_texts.h"

namespace e2e {

// The standard output that the line-end rule gives for a run's console events, for the
// expectations of end-to-end sessions. Every output record is preceded by the CR LF its
// predecessor still owes. When input and output share one terminal, an input statement writes
// the owed CR LF before it reads, and the user's line end settles it once the statement has
// taken its line. The stop writes the CR LF still owed before its message and leaves it owed;
// the exit-time close ends a line still owed.
class ExpectedOutput {
 public:
  // `shared_terminal`: standard input and standard output are both character devices.
  explicit ExpectedOutput(bool shared_terminal) : shared_terminal_(shared_terminal) {}

  // An output record; `text` is what follows its control blank.
  ExpectedOutput& record(std::string_view text) {
    end_owed_line();
    bytes_ += text;
    line_owed_ = true;
    return *this;
  }

  // An input statement; `takes_line` when it finishes its input line before it ends or fails.
  ExpectedOutput& input(bool takes_line) {
    if (shared_terminal_) {
      end_owed_line();
      if (takes_line) {
        line_owed_ = false;
      }
    }
    return *this;
  }

  // The stop and its message.
  ExpectedOutput& stop() {
    end_owed_line();
    bytes_ += transcript::STOP_MESSAGE;
    line_owed_ = true;
    return *this;
  }

  // Standard output so far: all of it when the process is killed.
  const std::string& written() const { return bytes_; }

  // All of standard output once the process has exited through its exit-time close.
  std::string exited() const {
    return line_owed_ ? bytes_ + std::string(transcript::LINE_END) : bytes_;
  }

 private:
  void end_owed_line() {
    if (line_owed_) {
      bytes_ += transcript::LINE_END;
    }
  }

  bool shared_terminal_;
  std::string bytes_;
  bool line_owed_ = false;
};

}  // namespace e2e
