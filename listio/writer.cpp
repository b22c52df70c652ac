#include "listio/writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "listio/byte_order.h"
#include "listio/real_format.h"
#include "runtime/console_write.h"
#include "runtime/error_report.h"

namespace listio {

static constexpr uint8_t CARRIAGE_CONTROL = ' ';
// The record is laid out after room for the CR LF that the previous line may owe, so both go
// out in one write without copying. The control character is never written, so the CR LF
// may overwrite it: the record starts one byte in.
static constexpr int32_t RECORD_START = 1;
static constexpr int32_t VISIBLE_START = RECORD_START + 1;
static_assert(VISIBLE_START == LINE_END_LENGTH);
static constexpr std::array<uint8_t, VALUE_FIELD_WIDTH + 1> BLANK_RUN = [] {
  std::array<uint8_t, VALUE_FIELD_WIDTH + 1> blanks{};
  blanks.fill(CARRIAGE_CONTROL);
  return blanks;
}();
// A record and the blank run written past its end fit the buffer.
static_assert(VISIBLE_START + RECORD_ROOM + BLANK_RUN.size() <= RECORD_CAPACITY);
// So do a value's blanks and its whole text at the end of a record.
static_assert(VISIBLE_START + RECORD_ROOM + BLANK_RUN.size() + sizeof(TextChars) <=
              RECORD_CAPACITY);
// A text that fits the record and one piece is copied whole in that piece, after at most one
// blank.
static_assert(VISIBLE_START + RECORD_ROOM + 1 + TEXT_PIECE <= RECORD_CAPACITY);

// Stores blanks and a value right-aligned after them in the `field_end` bytes at `out`, of which
// at most BLANK_RUN.size() are blanks, and returns the end of the field. The value's text is
// stored whole: the bytes past the field lie beyond the record's position, where the next field
// or the end of the statement takes no notice of them.
static inline uint8_t* place_value(uint8_t* out, const RealText& text, int32_t field_end) {
  assert(field_end - text.length <= static_cast<int32_t>(BLANK_RUN.size()));
  std::memcpy(out, BLANK_RUN.data(), BLANK_RUN.size());
  store_le128(out + field_end - text.length, text.chars);
  return out + field_end;
}

// Stores a text of at most TEXT_PIECE characters at `out` in one piece and returns the end of
// the text; the bytes of the piece past it lie beyond the record's position.
static inline uint8_t* place_text_piece(uint8_t* out, const FixedLine& line) {
  assert(line.length() <= TEXT_PIECE);
  std::memcpy(out, line.text().data(), TEXT_PIECE);
  return out + line.length();
}

// The visible bytes of a result line at `out`, as the general statement places them: the first
// value owes the record's blank, and the second follows a text, so it has no separating blank.
// Each value is formatted before it is placed, and both before the record is written, as in the
// general statement: a signalling NaN raises its exception at the same point. Returns the end
// of the bytes. Flattened, with the formatter inlined: a step then takes about 37 instructions
// fewer.
[[gnu::flatten]] static uint8_t* lay_out_result_line(uint8_t* out, float first,
                                                     const FixedLine& first_text, float second,
                                                     const FixedLine& second_text) {
  out = place_value(out, format_real(first), 1 + VALUE_FIELD_WIDTH);
  out = place_text_piece(out, first_text);
  out = place_value(out, format_real(second), VALUE_FIELD_WIDTH);
  return place_text_piece(out, second_text);
}

// Output goes to standard output. The shared record comes back to it from the input statements'
// standard input; a separate output record never leaves it.
void ListDirectedWriter::begin_write() {
  record_.descriptor = platform::STANDARD_OUTPUT;
  record_.position = 0;
  separator_ = false;
  start_record();
}

void ListDirectedWriter::write_text(const char* text, int32_t length) {
  int32_t remaining = std::max(length, 0);
  // A text at the start of a record follows the record's blank; elsewhere it gets none.
  pending_blanks_ = pending_blanks_ == 1 ? 1 : 0;
  while (room_ <= remaining) {
    const int32_t piece = room_;
    put(text, piece);
    text += piece;
    remaining -= piece;
    end_record();
    start_record();
  }
  put(text, remaining);
  room_ -= remaining;
  separator_ = false;
}

// A text that fits the record and one piece is placed in that piece; others take the general
// way.
void ListDirectedWriter::write_text(const FixedLine& line) {
  const int32_t length = line.length();
  if (length > TEXT_PIECE || length >= room_) {
    write_text(line.text().data(), length);
    return;
  }
  UnitRecord& record = record_;
  uint8_t* const out = record.buffer.data() + RECORD_START + record.position;
  // The record's blank, which a text at the start of a record follows; elsewhere the text
  // overwrites it.
  out[0] = CARRIAGE_CONTROL;
  const int32_t blanks = pending_blanks_ == 1 ? 1 : 0;
  place_text_piece(out + blanks, line);
  record.position += blanks + length;
  pending_blanks_ = 0;
  room_ -= length;
  separator_ = false;
}

// A value that does not fit the room left moves whole to a new record, which must still begin
// with a blank. The value is formatted before the record ends: a signalling NaN raises its
// exception first.
void ListDirectedWriter::write_real(float value) {
  const int32_t width = separator_ ? VALUE_FIELD_WIDTH + 1 : VALUE_FIELD_WIDTH;
  separator_ = true;
  const RealText text = format_real(value);
  int32_t field_end = pending_blanks_ + width;
  if (room_ <= width) {
    end_record();
    start_record();
    field_end = std::max(width, text.length + 1);
  }
  UnitRecord& record = record_;
  assert(RECORD_START + record.position + field_end <= record.capacity);
  place_value(record.buffer.data() + RECORD_START + record.position, text, field_end);
  record.position += field_end;
  pending_blanks_ = 0;
  room_ -= width;
}

void ListDirectedWriter::end_write() {
  end_record();
}

void ListDirectedWriter::write_line(const FixedLine& line) {
  write_record(line.with_line_end(), line.length());
}

// Two fields and two texts of at most one piece each fit one record with room to spare: no
// value moves and no text reaches the record's end. The second value follows a text, so it
// has no separating blank; the first owes the record's blank.
static_assert(2 * VALUE_FIELD_WIDTH + 2 * TEXT_PIECE < RECORD_ROOM);

void ListDirectedWriter::write_result_line(float first, const FixedLine& first_text, float second,
                                           const FixedLine& second_text) {
  if (first_text.length() > TEXT_PIECE || second_text.length() > TEXT_PIECE) {
    begin_write();
    write_real(first);
    write_text(first_text);
    write_real(second);
    write_text(second_text);
    end_write();
    return;
  }
  UnitRecord& record = record_;
  uint8_t* const start = record.buffer.data() + RECORD_START;
  record.position = static_cast<int32_t>(
      lay_out_result_line(start, first, first_text, second, second_text) - start);
  end_record();
}

void ListDirectedWriter::start_record() {
  pending_blanks_ = 1;
  room_ = RECORD_ROOM;
}

void ListDirectedWriter::put(const char* chars, int32_t count) {
  if (count == 0) {
    return;
  }
  UnitRecord& record = record_;
  assert(RECORD_START + record.position + pending_blanks_ + count <= record.capacity);
  uint8_t* out = record.buffer.data() + RECORD_START + record.position;
  // Blanks for the widest run a field can owe, then the characters over the surplus.
  assert(pending_blanks_ <= static_cast<int32_t>(BLANK_RUN.size()));
  std::memcpy(out, BLANK_RUN.data(), BLANK_RUN.size());
  std::memcpy(out + pending_blanks_, chars, static_cast<size_t>(count));
  record.position += pending_blanks_ + count;
  pending_blanks_ = 0;
}

// A record without characters still has its control character, which is never written: the
// CR LF before the record takes its place.
inline void ListDirectedWriter::end_record() {
  UnitRecord& record = record_;
  const int32_t visible = std::max(record.position - 1, 0);
  std::memcpy(record.buffer.data(), runtime::LINE_END.data(), LINE_END_LENGTH);
  write_record(record.buffer.data(), visible);
}

// The record's `visible` bytes follow the CR LF at `line_end`. The CR LF owed by the previous
// line and the record's own bytes go out in one write. A failure is reported at this record,
// also when some of its bytes went out first; a record without bytes of its own writes only the
// owed CR LF, whose failure is never reported. The record's state is settled before the write:
// a failure that is reported ends the program, whose exit then finds the line end owed as it
// would after the write.
inline void ListDirectedWriter::write_record(const uint8_t* line_end, int32_t visible) {
  UnitRecord& record = record_;
  record.descriptor = platform::STANDARD_OUTPUT;
  const bool owed = record.pending_line_end;
  record.pending_line_end = true;
  record.position = 0;
  if (visible <= 0) {
    if (owed) {
      runtime::write_record_bytes(services_, platform::STANDARD_OUTPUT, line_end, LINE_END_LENGTH,
                                  false);
    }
    return;
  }
  const uint8_t* bytes = line_end + LINE_END_LENGTH;
  int32_t count = visible;
  if (owed) {
    bytes = line_end;
    count += LINE_END_LENGTH;
  }
  runtime::write_record_bytes(services_, platform::STANDARD_OUTPUT, bytes, count, true);
}

}  // namespace listio
