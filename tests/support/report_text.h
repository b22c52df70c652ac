#pragma once

#include <string>
#include <string_view>

// The bytes of run-time error reports as standard error receives them, written out from the
// report's rules for the expectations of tests, independently of the code that prints them.
namespace test_support {

// A report with the letter and number `label` (such as "F6501"), the statement part
// `statement` after ": " ("READ(CON)", "MATH"; empty for an error of no statement) and the
// message line "- " + `message`. A unit statement with an empty message has no "- " line.
inline std::string report_text(std::string_view label, std::string_view statement,
                               std::string_view message) {
  std::string text = "\r\nrun-time error ";
  text += label;
  if (!statement.empty()) {
    text += ": ";
    text += statement;
  }
  text += "\r\n";
  const bool unit_statement = statement.find('(') != std::string_view::npos;
  if (!(unit_statement && message.empty())) {
    text += "- ";
  }
  text += message;
  text += "\r\n";
  return text;
}

// The report of a failed input statement on the console, number such as "6501".
inline std::string read_report(std::string_view number, std::string_view message) {
  return report_text("F" + std::string(number), "READ(CON)", message);
}

// The report of a failed output statement on the console.
inline std::string write_report(std::string_view number, std::string_view message) {
  return report_text("F" + std::string(number), "WRITE(CON)", message);
}

// The report of a trapped floating-point exception, such as ("6104", "overflow").
inline std::string math_report(std::string_view number, std::string_view word) {
  return report_text("M" + std::string(number), "MATH",
                     "floating-point error: " + std::string(word));
}

}  // namespace test_support
