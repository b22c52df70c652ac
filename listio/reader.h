#pragma once

#include <cstdint>

#include "listio/console.h"
#include "listio/scanner.h"

namespace listio {

// One list-directed input statement on the default input unit: begin_read, one read_text or
// read_real per item, end_read. Each transfer consumes input only up to the end of its value;
// end_read discards the rest of the line.
class ListDirectedReader {
 public:
  // Statements on `console`, which must outlive the reader.
  explicit ListDirectedReader(Console& console) : console_(console), scanner_(console) {}

  // Starts a statement. Reads and writes nothing.
  void begin_read();

  // Transfers the next value into the `length` bytes at `text`: cut or filled with blanks.
  void read_text(char* text, int32_t length);

  // Transfers the next value into `*real`.
  void read_real(float* real);

  // Ends the statement: the rest of the current line is discarded unless the last value was
  // ended by the line's end; repeat copies still pending are dropped.
  void end_read();

 private:
  void start();
  void transfer(const InputItem& item);

  Console& console_;
  bool started_ = false;
  ValueScanner scanner_;
};

}  // namespace listio
