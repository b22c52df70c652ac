#include "listio/blank_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "listio/unit_record.h"

namespace {

// The end of the run of blanks and tabs at `position`, a byte at a time.
int32_t run_end_by_bytes(const uint8_t* bytes, int32_t position, int32_t end) {
  while (position < end && (bytes[position] == ' ' || bytes[position] == '\t')) {
    ++position;
  }
  return position;
}

// Bytes that end a run, among them some that differ from a blank or a tab in one bit.
constexpr std::array<uint8_t, 8> STOP_BYTES = {'7', '\n', 0x21, 0x28, 0x08, 0x00, 0xA0, 0x29};

constexpr std::array<std::string_view, 4> FILLS = {" ", "\t", " \t", "  \t"};

// Runs of every length from every position of buffers of every length up to past a record,
// ended by a byte or by the end of the buffer, against the search a byte at a time. The buffer
// is exactly as long as the bytes read, so that AddressSanitizer sees any byte looked at past
// them; the bytes before the position are not blanks, so that taking any of them for one
// shows in the result.
TEST(BlankRun, EndsWhereTheSearchByBytesEndsAndLooksAtNoByteOutsideTheBytesRead) {
  constexpr int32_t LONGEST_BUFFER = listio::RECORD_CAPACITY + 8;
  size_t case_number = 0;
  for (int32_t end = 0; end <= LONGEST_BUFFER; ++end) {
    const auto buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(end));
    for (std::string_view fill : FILLS) {
      for (int32_t position = 0; position <= end; ++position) {
        for (int32_t length = 0; position + length <= end; ++length) {
          for (int32_t index = 0; index < end; ++index) {
            const auto at = static_cast<size_t>(index);
            uint8_t byte = STOP_BYTES[(case_number + at) % STOP_BYTES.size()];
            if (index < position) {
              byte = 'x';
            } else if (index < position + length) {
              byte = static_cast<uint8_t>(fill[(at - static_cast<size_t>(position)) % fill.size()]);
            }
            buffer[at] = byte;
          }
          ++case_number;
          const int32_t expected = run_end_by_bytes(buffer.get(), position, end);
          ASSERT_EQ(listio::skip_blank_run(buffer.get(), position, end), expected)
              << "run of " << length << " at " << position << " in " << end << " bytes of '"
              << std::string(fill) << "'";
        }
      }
    }
  }
}

}  // namespace
