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
  void begin_read() { started_ = false; }

  // Transfers the next value into the `length` bytes at `text`: cut or filled with blanks.
  void read_text(char* text, int32_t length);

  // Transfers the next value into `*real`.
  void read_real(float* real);

  // One statement of one text item: begin_read, read_text, end_read, not within another
  // statement. A line of one byte that follows in the record read is taken at once; other input
  // goes item by item.
  void read_text_statement(char* text, int32_t length);

  // One statement of one real item: begin_read, read_real, end_read, not within another
  // statement. A number on a line of its own in the record read is read and converted at once;
  // other input goes item by item.
  void read_real_statement(float* real);

  // Ends the statement: the rest of the current line is discarded unless the last value was
  // ended by the line's end; repeat copies still pending are dropped.
  void end_read() {
    if (!started_ || !scanner_.record_ended()) {
      finish_statement_record();
    }
    // Repeat copies still pending and the slash state are dropped by the start of the next
    // statement, which resets the scanner before anything uses it.
    started_ = false;
  }

 private:
  void start();
  // Does the start work when the statement had no item, and finishes the current record.
  void finish_statement_record();
  // Ends the output line still open on the shared record, and marks the record empty.
  void end_output_line();
  void transfer(InputItem item);
  // The statements of read_text_statement and read_real_statement item by item.
  void read_text_by_items(char* text, int32_t length);
  void read_real_by_items(float* real);

  Console& console_;
  bool started_ = false;
  ValueScanner scanner_;
};

}  // namespace listio
