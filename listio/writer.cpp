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
static constexpr std::array<uint8_t, LINE_END_LENGTH> LINE_END = {'\r', '\n'};
// The record is laid out after room for the CR LF that the previous line may owe, so both go
// out in one write without copying. The control character is never written, so the CR LF
// may overwrite it: the record starts one byte in.
static constexpr int32_t RECORD_START = 1;
static constexpr int32_t VISIBLE_START = RECORD_START + 1;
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

// Output goes to standard output. The shared record comes back to it from the input statements'
// standard input; a separate output record never leaves it.
void ListDirectedWriter::begin_write() {
  record_.descriptor = platform::STANDARD_OUTPUT;
  record_.position = 0;
  separator_ = false;
  start_record();
}

// Kept out of the fixed text's path, which then needs no registers saved.
[[gnu::noinline]] void ListDirectedWriter::write_text(const char* text, int32_t length) {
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

// A text that fits the record and one piece is copied whole in that piece; others take the
// general way. A text follows at most one blank.
static_assert(VISIBLE_START + RECORD_ROOM + 1 + TEXT_PIECE <= RECORD_CAPACITY);

void ListDirectedWriter::write_text(const FixedLine& line) {
  const int32_t length = line.length();
  if (length > TEXT_PIECE || length >= room_) {
    write_text(line.text().data(), length);
    return;
  }
  pending_blanks_ = pending_blanks_ == 1 ? 1 : 0;
  UnitRecord& record = record_;
  uint8_t* out = record.buffer.data() + RECORD_START + record.position;
  out[0] = CARRIAGE_CONTROL;
  std::memcpy(out + pending_blanks_, line.text().data(), TEXT_PIECE);
  record.position += pending_blanks_ + length;
  pending_blanks_ = 0;
  room_ -= length;
  separator_ = false;
}

// A value that fits the room left is stored in place after the blanks that right-align it;
// the record's position then moves by the blanks it owed and the field's width. The formatter
// is inlined here, so that the text stays in registers.
[[gnu::flatten]] void ListDirectedWriter::write_real(float value) {
  const int32_t width = separator_ ? VALUE_FIELD_WIDTH + 1 : VALUE_FIELD_WIDTH;
  separator_ = true;
  if (room_ <= width) {
    write_real_on_new_record(value, width);
    return;
  }
  const RealText text = format_real(value);
  UnitRecord& record = record_;
  const int32_t field_end = pending_blanks_ + width;
  assert(RECORD_START + record.position + field_end <= record.capacity);
  uint8_t* out = record.buffer.data() + RECORD_START + record.position;
  assert(field_end - text.length <= static_cast<int32_t>(BLANK_RUN.size()));
  std::memcpy(out, BLANK_RUN.data(), BLANK_RUN.size());
  store_le128(out + field_end - text.length, text.chars);
  record.position += field_end;
  pending_blanks_ = 0;
  room_ -= width;
}

// The value moves whole to a new record, which must still begin with a blank. It is formatted
// before the record ends, as a value that fits is before it is placed: a signalling NaN
// raises its exception first.
[[gnu::noinline]] void ListDirectedWriter::write_real_on_new_record(float value, int32_t width) {
  const RealText text = format_real(value);
  end_record();
  room_ = RECORD_ROOM;
  pending_blanks_ = std::max(width - text.length, 1);
  put_value(text);
  room_ -= width;
}

void ListDirectedWriter::end_write() {
  end_record();
}

// Settles the record as a fixed line on standard output leaves it and returns the length of
// the line end the previous line owes (0 or LINE_END_LENGTH). A length rather than a flag, as
// GCC then tests the record's byte in place, an instruction less on every fixed line.
[[gnu::always_inline]] inline size_t ListDirectedWriter::start_fixed_line() {
  UnitRecord& record = record_;
  record.descriptor = platform::STANDARD_OUTPUT;
  const size_t line_end = record.pending_line_end ? LINE_END_LENGTH : 0;
  record.pending_line_end = true;
  record.position = 0;
  return line_end;
}

// The record's state is settled before the write: a failure that is reported ends the
// program, whose exit then finds the line end owed as it would after the write, and drops it.
// The owed line end chooses the bytes by a branch, which takes fewer instructions than adding
// its length to the pointer and the count.
void ListDirectedWriter::write_text_line(const FixedLine& line) {
  // write_line sends only a text of at least one character here, so the write always has
  // bytes: saying so lets the compiler drop the write's test for an empty count.
  const int32_t length = line.length();
  if (length <= 0) {
    __builtin_unreachable();
  }
  const uint8_t* bytes = line.with_line_end() + LINE_END_LENGTH;
  int32_t count = length;
  if (start_fixed_line() != 0) {
    bytes = line.with_line_end();
    count = length + LINE_END_LENGTH;
  }
  runtime::write_record_bytes(services_, platform::STANDARD_OUTPUT, bytes, count, true);
}

// An empty line writes only the line end that the previous line may owe, whose failure is
// never reported; when none is owed there is nothing to write.
void ListDirectedWriter::write_empty_line() {
  if (start_fixed_line() != 0) {
    runtime::write_record_bytes(services_, platform::STANDARD_OUTPUT, LINE_END.data(),
                                LINE_END_LENGTH, false);
  }
}

// Two fields and two texts of at most one piece each fit one record with room to spare: no
// value moves and no text reaches the record's end.
static_assert(2 * VALUE_FIELD_WIDTH + 2 * TEXT_PIECE < RECORD_ROOM);

// A value right-aligned in 15 characters at `out` and the text in one piece right after it;
// returns the end of the text. The value is formatted before it is placed.
[[gnu::always_inline]] static inline uint8_t* lay_out_value_and_text(uint8_t* out, float value,
                                                                     const FixedLine& text) {
  const RealText chars = format_real(value);
  std::memcpy(out, BLANK_RUN.data(), VALUE_FIELD_WIDTH + 1);
  store_le128(out + VALUE_FIELD_WIDTH - chars.length, chars.chars);
  out += VALUE_FIELD_WIDTH;
  std::memcpy(out, text.text().data(), TEXT_PIECE);
  return out + text.length();
}

// The visible bytes of a result line at `out`, laid out as the general statement lays them out:
// the second value follows a text, so it has no separating blank. As in the general statement,
// each value is formatted before it is placed and both before the record is written: a
// signalling NaN raises its exception at the same point. The formatter is inlined here, so that
// each text stays in registers until it is stored; the rest of the statement is not, so that its
// failure paths stay out of this frame. Returns the end of the visible bytes.
[[gnu::flatten]] static uint8_t* lay_out_result_line(uint8_t* out, float first,
                                                     const FixedLine& first_text, float second,
                                                     const FixedLine& second_text) {
  out = lay_out_value_and_text(out, first, first_text);
  return lay_out_value_and_text(out, second, second_text);
}

// The record's state is settled as end_write leaves it, before the write. The writer's own
// fields (pending blanks, room, separator) are left as they are: no call reads them before the
// next statement's begin_write sets them afresh.
void ListDirectedWriter::write_short_result_line(float first, const FixedLine& first_text,
                                                 float second, const FixedLine& second_text) {
  assert(first_text.length() <= TEXT_PIECE && second_text.length() <= TEXT_PIECE);
  UnitRecord& record = record_;
  record.descriptor = platform::STANDARD_OUTPUT;
  uint8_t* const visible_start = record.buffer.data() + VISIBLE_START;
  const uint8_t* const visible_end =
      lay_out_result_line(visible_start, first, first_text, second, second_text);
  const auto visible = static_cast<int32_t>(visible_end - visible_start);
  // The CR LF goes before the record whether it is owed or not; only an owed one is written.
  std::memcpy(visible_start - LINE_END_LENGTH, LINE_END.data(), LINE_END.size());
  const size_t line_end = record.pending_line_end ? LINE_END_LENGTH : 0;
  record.pending_line_end = true;
  record.position = 0;
  // Two fields make at least 30 bytes: saying so lets the compiler drop the write's test for
  // an empty count.
  const int32_t count = static_cast<int32_t>(line_end) + visible;
  if (count < 2 * VALUE_FIELD_WIDTH) {
    __builtin_unreachable();
  }
  runtime::write_record_bytes(services_, platform::STANDARD_OUTPUT, visible_start - line_end, count,
                              true);
}

[[gnu::noinline]] void ListDirectedWriter::write_result_line_in_pieces(
    float first, const FixedLine& first_text, float second, const FixedLine& second_text) {
  begin_write();
  write_real(first);
  write_text(first_text);
  write_real(second);
  write_text(second_text);
  end_write();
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

// As put, but the value's text is stored whole, which needs no call: the bytes past
// its length lie beyond the record's position, where the next field or the end of the
// statement takes no notice of them.
void ListDirectedWriter::put_value(const RealText& text) {
  UnitRecord& record = record_;
  assert(RECORD_START + record.position + pending_blanks_ + VALUE_FIELD_WIDTH <= record.capacity);
  uint8_t* out = record.buffer.data() + RECORD_START + record.position;
  assert(pending_blanks_ <= static_cast<int32_t>(BLANK_RUN.size()));
  std::memcpy(out, BLANK_RUN.data(), BLANK_RUN.size());
  store_le128(out + pending_blanks_, text.chars);
  record.position += pending_blanks_ + text.length;
  pending_blanks_ = 0;
}

// The control character is never written. The CR LF owed by the previous line and the
// record's own bytes go out in one write. A failure is reported at this record, also when
// some of its bytes went out first; a record without bytes of its own reports nothing. As in
// write_line, the record's state is settled before the write.
void ListDirectedWriter::end_record() {
  UnitRecord& record = record_;
  int32_t position = record.position;
  if (position == 0) {
    record.buffer[RECORD_START] = CARRIAGE_CONTROL;
    position = 1;
  }
  const int32_t visible = position - 1;
  int32_t start = VISIBLE_START;
  if (record.pending_line_end) {
    start -= static_cast<int32_t>(LINE_END.size());
    std::copy(LINE_END.begin(), LINE_END.end(), record.buffer.begin() + start);
  }
  record.pending_line_end = true;
  record.position = 0;
  runtime::write_record_bytes(services_, record.descriptor, record.buffer.data() + start,
                              VISIBLE_START - start + visible, visible != 0);
}

}  // namespace listio
