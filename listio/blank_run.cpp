#include "listio/blank_run.h"

#include <cstring>

#include "listio/byte_class.h"
#include "listio/byte_order.h"
#include "listio/input_record.h"

// The vectors are the compiler's vector types: they become SSE2 on x86-64, NEON on ARM and
// words on machines without vectors, from this one text.
namespace listio {

namespace {

// Sixteen bytes of the record, and the same as two words. The bytes pass between the functions
// below in a struct: a bare vector type passed by value is passed differently on x86 without
// SSE than with it, which the compiler warns of.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint64_t Words2 __attribute__((vector_size(16)));
struct Vector {
  Bytes16 bytes;
};

constexpr int32_t VECTOR_BYTES = sizeof(Bytes16);
// While a run of blanks goes on, this many bytes are looked at together: nearly a whole record.
constexpr int32_t BLOCK_BYTES = 8 * VECTOR_BYTES;
constexpr uint64_t ALL_BITS = ~uint64_t{0};

Vector load(const uint8_t* bytes) {
  Vector vector;
  std::memcpy(&vector.bytes, bytes, sizeof vector.bytes);
  return vector;
}

// All bits set in each byte of `vector` that is `byte`, none in the others.
Vector bytes_equal(Vector vector, uint8_t byte) {
  return {reinterpret_cast<Bytes16>(vector.bytes == byte)};
}

Vector operator&(Vector x, Vector y) {
  return {x.bytes & y.bytes};
}

Vector operator|(Vector x, Vector y) {
  return {x.bytes | y.bytes};
}

// True when every byte of `mask` has all its bits set.
bool all_set(Vector mask) {
  const Words2 words = reinterpret_cast<Words2>(mask.bytes);
  return (words[0] & words[1]) == ALL_BITS;
}

// All bits set in each byte of the four vectors at `bytes` that is a blank in every one of them.
Vector blanks_in_four(const uint8_t* bytes) {
  return bytes_equal(load(bytes), BLANK) & bytes_equal(load(bytes + VECTOR_BYTES), BLANK) &
         bytes_equal(load(bytes + 2 * VECTOR_BYTES), BLANK) &
         bytes_equal(load(bytes + 3 * VECTOR_BYTES), BLANK);
}

// True when the BLOCK_BYTES bytes at `bytes` are all blanks.
bool blank_block(const uint8_t* bytes) {
  return all_set(blanks_in_four(bytes) & blanks_in_four(bytes + 4 * VECTOR_BYTES));
}

// All bits set in each of the sixteen bytes at `bytes` that is a blank or a tab.
Vector blank_or_tab_mask(const uint8_t* bytes) {
  const Vector vector = load(bytes);
  return bytes_equal(vector, BLANK) | bytes_equal(vector, TAB);
}

// The number of blanks and tabs the sixteen bytes whose blank_or_tab_mask is `mask` start
// with; the mask has a clear byte.
int32_t leading_blanks(Vector mask) {
  const Words2 words = reinterpret_cast<Words2>(mask.bytes);
  const uint64_t first = ~words[0];
  if (first != 0) {
    return bytes_before_set_byte(first);
  }
  return VECTOR_BYTES / 2 + bytes_before_set_byte(~words[1]);
}

}  // namespace

// Through runs of blanks a block at a time; then blanks and tabs a vector at a time, so that a
// run with tabs costs a little more and the long runs of blanks that pad lines cost least; and
// the last bytes in the vector that ends at `end`, whose first bytes are then known to be
// blanks or tabs. A run of less than a vector goes byte by byte.
int32_t skip_blank_run(const uint8_t* bytes, int32_t position, int32_t end) {
  const int32_t start = position;
  const int32_t last_block = end - BLOCK_BYTES;
  while (position <= last_block && blank_block(bytes + position)) {
    position += BLOCK_BYTES;
  }
  const int32_t last_vector = end - VECTOR_BYTES;
  while (position <= last_vector) {
    const Vector mask = blank_or_tab_mask(bytes + position);
    if (!all_set(mask)) {
      return position + leading_blanks(mask);
    }
    position += VECTOR_BYTES;
  }
  if (start <= last_vector) {
    const Vector mask = blank_or_tab_mask(bytes + last_vector);
    return all_set(mask) ? end : last_vector + leading_blanks(mask);
  }
  while (position < end && BYTE_CLASSES[bytes[position]] == ByteClass::BLANK_OR_TAB) {
    ++position;
  }
  return position;
}

void skip_blanks(Console& console) {
  UnitRecord& record = console.shared;
  for (;;) {
    record.position = skip_blank_run(record.buffer.data(), record.position, record.last + 1);
    if (record.position <= record.last) {
      return;
    }
    read_record(console);
  }
}

}  // namespace listio
