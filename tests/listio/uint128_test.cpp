/*
 * Checks the portable 128-bit integer against the compiler's own 128-bit type, and the byte-order
 * helpers against bytes laid out by hand. The arithmetic tests draw operands from one fixed-seed
 * generator, build the same number in both types, apply the same operation to each, and compare
 * the results as hexadecimal text, so a failure prints both values in full. Where the compiler has
 * no such type, the fixture skips these tests, while the compile-time assertions and the
 * byte-order tests still apply.
 */
#include "listio/uint128.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "listio/byte_order.h"

namespace listio {
namespace {

constexpr int32_t HALF_BITS = 64;

// The portable halves of a value of the compiler's type.
PortableUint128 portable(Uint128 value) {
  // The high half comes first, as in the `high, low` pairs built below. The cast of the unshifted
  // value keeps just its low 64 bits.
  return {static_cast<uint64_t>(value >> HALF_BITS), static_cast<uint64_t>(value)};
}

std::string hex(PortableUint128 value) {
  // Two halves of 16 digits and the terminating zero take 33 of the 40 bytes. The zero padding
  // keeps the halves apart: high 1 and low 2 give 1, fifteen zeros and 2, not "12".
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%016llx%016llx",
                static_cast<unsigned long long>(value.high),
                static_cast<unsigned long long>(value.low));
  return text.data();
}

// Operands where carries, borrows and shifts cross a half or a quarter, and random ones.
std::vector<PortableUint128> operands() {
  const std::vector<uint64_t> halves = {0,
                                        1,
                                        2,
                                        0xFFFFFFFF,
                                        0x100000000,
                                        0x8000000000000000,
                                        0x7FFFFFFFFFFFFFFF,
                                        0xFFFFFFFFFFFFFFFF,
                                        0xFFFFFFFF00000000};
  std::vector<PortableUint128> values;
  // Nine halves paired with nine give 81 edge operands, among them zero and the value with all 128
  // bits set.
  for (const uint64_t high : halves) {
    for (const uint64_t low : halves) {
      values.emplace_back(high, low);
    }
  }
  // The fixed seed makes every call return the same list, so nested loops over two calls pair the
  // same 281 operands, and a failure repeats on the next run.
  std::mt19937_64 random(128);
  for (int32_t i = 0; i < 200; ++i) {
    // Some of them small, as the conversions' factors mostly are.
    const uint64_t high = i % 3 == 0 ? 0 : random();
    // The shift of 0 to 63 bits varies the length of the low half, which would otherwise nearly
    // always fill most of its 64 bits.
    values.emplace_back(high, random() >> (random() % HALF_BITS));
  }
  return values;
}

class PortableUint128Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a built-in type the two names mean one type, and the comparisons would only set the
    // portable code against itself.
    if constexpr (std::is_same_v<Uint128, PortableUint128>) {
      GTEST_SKIP() << "this compiler has no 128-bit type to compare the portable one with";
    }
  }
};

TEST_F(PortableUint128Test, ProductOfHalvesIsTheFullProduct) {
  for (const PortableUint128 x : operands()) {
    for (const PortableUint128 y : operands()) {
      // One factor is widened before multiplying; a product of two 64-bit operands would lose its
      // upper half.
      const PortableUint128 expected = portable(Uint128{x.low} * y.high);
      ASSERT_EQ(hex(portable_product(x.low, y.high)), hex(expected)) << hex(x) << " " << hex(y);
    }
  }
}

TEST_F(PortableUint128Test, ArithmeticWrapsAsTheBuiltInType) {
  for (const PortableUint128 x : operands()) {
    const Uint128 a = Uint128{x.high} << HALF_BITS | x.low;
    for (const PortableUint128 y : operands()) {
      const Uint128 b = Uint128{y.high} << HALF_BITS | y.low;
      const std::string operands_text = hex(x) + " " + hex(y);
      ASSERT_EQ(hex(x + y), hex(portable(a + b))) << operands_text;
      ASSERT_EQ(hex(x - y), hex(portable(a - b))) << operands_text;
      ASSERT_EQ(hex(x * y), hex(portable(a * b))) << operands_text;
      ASSERT_EQ(hex(x | y), hex(portable(a | b))) << operands_text;
      ASSERT_EQ(hex(x & y), hex(portable(a & b))) << operands_text;
      ASSERT_EQ(x == y, a == b) << operands_text;
      ASSERT_EQ(x < y, a < b) << operands_text;
      ASSERT_EQ(x >= y, a >= b) << operands_text;
      // Division by zero is undefined for the built-in type, so there is no result to compare
      // with.
      if (b != 0) {
        ASSERT_EQ(hex(x / y), hex(portable(a / b))) << operands_text;
        ASSERT_EQ(hex(x % y), hex(portable(a % b))) << operands_text;
      }
    }
  }
}

TEST_F(PortableUint128Test, ShiftsAndCastsAgreeWithTheBuiltInType) {
  for (const PortableUint128 x : operands()) {
    const Uint128 a = Uint128{x.high} << HALF_BITS | x.low;
    // Counts run from 0 to 127, through 64, where one half moves wholly into the other. A shift by
    // 128 would be undefined for the built-in type.
    for (int32_t count = 0; count < 2 * HALF_BITS; ++count) {
      ASSERT_EQ(hex(x << count), hex(portable(a << count))) << hex(x) << " << " << count;
      ASSERT_EQ(hex(x >> count), hex(portable(a >> count))) << hex(x) << " >> " << count;
    }
    EXPECT_EQ(static_cast<uint64_t>(x), static_cast<uint64_t>(a));
    EXPECT_EQ(static_cast<uint32_t>(x), static_cast<uint32_t>(a));
    EXPECT_EQ(static_cast<uint16_t>(x), static_cast<uint16_t>(a));
    PortableUint128 incremented = x;
    // An operand whose low half is all ones must carry into the high half, and the one with all
    // bits set must wrap to zero.
    EXPECT_EQ(hex(++incremented), hex(portable(a + 1)));
  }
}

// The conversion's tables are built at compile time with the same operations.
static_assert(portable_product(0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF) ==
              PortableUint128{0xFFFFFFFFFFFFFFFE, 1});
// 2^100 = 1267650600228229401496703205376.
static_assert((PortableUint128{1} << 100) % 10 == 6 && (PortableUint128{1} << 100) / 10 % 10 == 7);

// The byte-order helpers, on whichever byte order the machine has.
TEST(ByteOrder, WordsHoldTheFirstByteLowest) {
  const std::array<uint8_t, 16> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(load_le64(bytes.data()), 0x0807060504030201u);
  uint32_t word = 0;
  // Copying allows a load from an odd address. Bytes 2, 3, 4, 5 must read as 0x05040302 whatever
  // the machine's order.
  std::memcpy(&word, bytes.data() + 1, sizeof word);
  EXPECT_EQ(from_little_endian(word), 0x05040302u);
  uint16_t half = 0;
  std::memcpy(&half, bytes.data() + 2, sizeof half);
  EXPECT_EQ(from_little_endian(half), 0x0403u);
  std::array<uint8_t, 16> stored{};
  store_le128(stored.data(),
              Uint128{load_le64(bytes.data() + 8)} << HALF_BITS | load_le64(bytes.data()));
  EXPECT_EQ(stored, bytes);
}

TEST(ByteOrder, SetBytesAndFieldsAreFoundInMemoryOrder) {
  for (size_t offset = 0; offset < sizeof(uint64_t); ++offset) {
    std::array<uint8_t, sizeof(uint64_t)> bytes{};
    bytes[offset] = 0x10;
    // At offset 7 this replaces the 0x10, and the answer is still 7. At offset 2 a little-endian
    // word has 20 zero bits below its lowest set bit, and 20 / 8 gives 2.
    bytes[sizeof(uint64_t) - 1] = 0x01;  // a later set byte does not count
    uint64_t word = 0;
    std::memcpy(&word, bytes.data(), sizeof word);
    EXPECT_EQ(bytes_before_set_byte(word), static_cast<int32_t>(offset));
  }
  // A 32-bit field at byte 4 and a byte at byte 0, as a copy of the word lays them out.
  const uint64_t word = uint64_t{0x11223344} << field_shift_in_word(4, sizeof(uint32_t)) |
                        uint64_t{0x55} << field_shift_in_word(0, 1);
  // The shifts depend on the machine: 32 and 0 on a little-endian one, 0 and 56 on a big-endian
  // one. Reading the copy back from memory checks either case with the same expectations.
  std::array<uint8_t, sizeof(uint64_t)> bytes{};
  std::memcpy(bytes.data(), &word, sizeof word);
  uint32_t field = 0;
  std::memcpy(&field, bytes.data() + 4, sizeof field);
  EXPECT_EQ(field, 0x11223344u);
  EXPECT_EQ(bytes[0], 0x55);
}

}  // namespace
}  // namespace listio
