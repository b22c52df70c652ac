#pragma once

#include "listio/console.h"
#include "listio/reader.h"
#include "listio/writer.h"

namespace dialog {

// Looks at a converted amount right after the multiplication. With the overflow trapped it
// never sees an infinite product; where no trap caught one, it ends the program with the
// trap's report all the same. Start-up supplies it.
using ProductCheck = void (*)(float product);

// The converter on one console. The answer and the two amounts are kept from step to step: a
// null input value leaves them as they are.
class Dialog {
 public:
  // A dialog on `console`, which must outlive it, checking each product with `check_product`.
  Dialog(listio::Console& console, ProductCheck check_product);

  // Writes the banner and an empty line, then performs conversion steps until an invalid
  // answer stops the program or a run-time error ends it. Never returns.
  [[noreturn]] void dialog_main();

  // The banner and the empty line after it, with which dialog_main begins.
  void write_banner();

  // One step: asks for the direction (d or e) and the amount, and prints the amount with its
  // converted value. Any other answer prints "Invalid input" and stops the program.
  void convert_once();

  char choice() const { return choice_; }
  float dollar_amount() const { return dollar_amount_; }
  float euro_amount() const { return euro_amount_; }

 private:
  void write_line(const listio::FixedLine& line);
  void write_empty_line();
  void read_amount(float* amount);
  void write_result(float amount, const listio::FixedLine& middle, float converted,
                    const listio::FixedLine& closing);
  bool answered(std::string_view answer) const;

  listio::Console& console_;
  listio::ListDirectedWriter writer_;
  listio::ListDirectedReader reader_;
  ProductCheck check_product_;
  char choice_ = '\0';
  float dollar_amount_ = 0.0f;
  float euro_amount_ = 0.0f;
};

}  // namespace dialog
