#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listio/uint128.h"

// Words of bytes in the order memory holds them, whatever the machine's byte order: a word
// loaded from bytes has the first byte in its lowest bits, a word stored puts its lowest bits
// first. On a little-endian machine each load and store is one plain move.
namespace listio {

inline constexpr int32_t BYTE_BITS = 8;

template <std::unsigned_integral Word>
constexpr Word byte_swapped(Word word) {
  if constexpr (sizeof(Word) == sizeof(uint16_t)) {
    return __builtin_bswap16(word);
  } else if constexpr (sizeof(Word) == sizeof(uint32_t)) {
    return __builtin_bswap32(word);
  } else {
    static_assert(sizeof(Word) == sizeof(uint64_t));
    return __builtin_bswap64(word);
  }
}

// A word copied from bytes without reordering, as the word of those bytes with the first in its
// lowest bits.
template <std::unsigned_integral Word>
constexpr Word from_little_endian(Word word) {
  if constexpr (std::endian::native == std::endian::big) {
    return byte_swapped(word);
  } else {
    return word;
  }
}

// The word of the eight bytes at `bytes`, the first in its lowest bits.
inline uint64_t load_le64(const uint8_t* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return from_little_endian(word);
}

// Stores the 16 bytes of `word` at `out`, its lowest bits first.
inline void store_le128(uint8_t* out, Uint128 word) {
  if constexpr (std::endian::native == std::endian::little) {
    // The built-in type and PortableUint128 both hold their low half first here.
    std::memcpy(out, &word, sizeof word);
  } else {
    const uint64_t low = byte_swapped(static_cast<uint64_t>(word));
    const uint64_t high = byte_swapped(static_cast<uint64_t>(word >> detail::UINT128_HALF_BITS));
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + sizeof low, &high, sizeof high);
  }
}

// The number of bytes before the first byte with a bit set, in memory order, of a word as the
// machine holds it in memory (one copied from bytes without reordering); the word is not 0.
constexpr int32_t bytes_before_set_byte(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(word) / BYTE_BITS;
  } else {
    return std::countl_zero(word) / BYTE_BITS;
  }
}

// The shift of a field of `size` bytes at byte `offset` within a 64-bit word that the machine
// copies to or from memory without reordering: where the field's value lies in the word.
constexpr int32_t field_shift_in_word(size_t offset, size_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    return BYTE_BITS * static_cast<int32_t>(offset);
  } else {
    return BYTE_BITS * static_cast<int32_t>(sizeof(uint64_t) - offset - size);
  }
}

}  // namespace listio
