#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listio/byte_order.h"
#include "listio/power_tables.h"

// Decimal digits eight at a time: the bytes of a text loaded into a word (the first byte in the
// lowest), told apart from other bytes and formed into their integer. Every reader of digits in
// the conversion forms its integers with these.
namespace listio {

inline constexpr int32_t DECIMAL_BASE = 10;
inline constexpr int32_t SWAR_DIGITS = 8;  // digit values in one 64-bit word
inline constexpr uint64_t EIGHT_DIGIT_SCALE = 100000000;
// Byte patterns of the eight-at-once digit test.
inline constexpr uint64_t ZERO_BYTES = 0x3030303030303030;       // '0' in every byte
inline constexpr uint64_t TEN_TO_HIGH_BIT = 0x7676767676767676;  // lifts 10 and up to bit 7
inline constexpr uint64_t HIGH_BITS = 0x8080808080808080;

// The value of eight digit values held in the bytes of a word, the first digit in the lowest
// byte; each is 0 to 9, the last may be 10. Each step joins neighbouring groups, the
// lower-addressed one leading.
inline uint64_t eight_digits_value(uint64_t bytes) {
  constexpr uint64_t PAIR_MASK = 0x00FF00FF00FF00FF;
  constexpr uint64_t QUAD_MASK = 0x0000FFFF0000FFFF;
  constexpr uint64_t LOW_HALF_MASK = 0x00000000FFFFFFFF;
  constexpr uint64_t PAIR_SCALE = 100;
  constexpr uint64_t QUAD_SCALE = 10000;
  const uint64_t pairs = (bytes * DECIMAL_BASE + (bytes >> BYTE_BITS)) & PAIR_MASK;
  const uint64_t quads = (pairs * PAIR_SCALE + (pairs >> (2 * BYTE_BITS))) & QUAD_MASK;
  return (quads * QUAD_SCALE + (quads >> (4 * BYTE_BITS))) & LOW_HALF_MASK;
}

// The `rest` bytes from `at` to the end of the text, which are from one to two pieces of type
// Piece, as two pieces that overlap where `rest` is less than two: the first piece at `at`, the
// last ending at the end, moved up to its place in the word.
template <typename Piece>
inline uint64_t load_overlapping_pieces(const uint8_t* at, const uint8_t* text_end, int32_t rest) {
  Piece first = 0;
  Piece last = 0;
  std::memcpy(&first, at, sizeof first);
  std::memcpy(&last, text_end - sizeof last, sizeof last);
  return from_little_endian(first) |
         uint64_t{from_little_endian(last)}
             << (BYTE_BITS * (rest - static_cast<int32_t>(sizeof last)));
}

// The bytes from `at` to the end of the text, at most eight, the first in the lowest byte of the
// word; the bytes past the end read as 0. Reads no byte outside the text: a short rest is read
// as two overlapping pieces.
inline uint64_t load_bytes(const uint8_t* at, const uint8_t* text_end) {
  const auto rest = static_cast<int32_t>(text_end - at);
  if (rest >= SWAR_DIGITS) {
    return load_le64(at);
  }
  if (rest >= static_cast<int32_t>(sizeof(uint32_t))) {
    return load_overlapping_pieces<uint32_t>(at, text_end, rest);
  }
  if (rest >= static_cast<int32_t>(sizeof(uint16_t))) {
    return load_overlapping_pieces<uint16_t>(at, text_end, rest);
  }
  return rest > 0 ? *at : 0;
}

// The leading digits of a word of bytes xored with ZERO_BYTES (digits become 0 to 9, other
// bytes 10 up): how many there are, 8 when every byte is one.
inline int32_t digit_run(uint64_t values) {
  // The high bit of each byte that is not a digit; carries reach only bytes after one.
  const uint64_t others = ((values + TEN_TO_HIGH_BIT) | values) & HIGH_BITS;
  return std::countr_zero(others) / BYTE_BITS;
}

// The first `count` (0 to 7) digit values of a word, moved to its top bytes; the bytes below
// them read as leading zeros.
inline uint64_t first_digits_at_top(uint64_t values, int32_t count) {
  // Two shifts, so that a count of 0 shifts every byte out.
  return values << (BYTE_BITS * (SWAR_DIGITS - 1 - count)) << BYTE_BITS;
}

// The value of the first `count` (0 to 7) digit values of a word. Up to four are formed in 32
// bits, with one multiplication fewer on the way to the value: most amounts are that short.
inline uint64_t first_digits_value(uint64_t values, int32_t count) {
  constexpr int32_t SHORT_DIGITS = 4;
  if (count > SHORT_DIGITS) {
    return eight_digits_value(first_digits_at_top(values, count));
  }
  // The digits move to the top bytes of the low half; the bytes below them read as zeros.
  const auto bytes = static_cast<uint32_t>(values << (BYTE_BITS * (SHORT_DIGITS - count)));
  constexpr uint32_t PAIR_MASK = 0x00FF00FF;
  constexpr uint32_t PAIR_SCALE = 100;
  constexpr uint32_t LOW_WORD_MASK = 0xFFFF;
  const uint32_t pairs = (bytes * DECIMAL_BASE + (bytes >> BYTE_BITS)) & PAIR_MASK;
  return (pairs * PAIR_SCALE + (pairs >> (2 * BYTE_BITS))) & LOW_WORD_MASK;
}

// Decimal digits of a value that is not 0.
inline int32_t decimal_digit_count(uint64_t value) {
  // floor(log10(2^bits)) as bits * 1233 / 4096, exact for bits up to 64; the value has that
  // many digits and one more from the next power of ten up.
  constexpr int32_t LOG10_2_SCALED = 1233;
  constexpr int32_t LOG10_2_SHIFT = 12;
  constexpr int32_t VALUE_BITS = 64;
  const int32_t bits = VALUE_BITS - std::countl_zero(value);
  const int32_t guess = (bits * LOG10_2_SCALED) >> LOG10_2_SHIFT;
  return guess + (value >= POWERS_OF_TEN[static_cast<size_t>(guess)] ? 1 : 0);
}

}  // namespace listio
