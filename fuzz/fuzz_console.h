#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform_services.h"

// Support for the fuzz targets: an in-memory console fed from the fuzz input, and the checks
// that end a run with a crash libFuzzer records.
namespace fuzz {

// Thrown by the console's process end; the target catches it to look at the ending.
struct ProcessExit {
  int32_t status;
};

// Prints `what` to standard error and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what);

// Fails with `what` unless `condition` holds.
inline void check(bool condition, const char* what) {
  if (!condition) {
    fail(what);
  }
}

// How standard input reaches the program.
enum class InputKind {
  TERMINAL,      // one typed line per read, presented ending in CR LF
  PIPE,          // reads of at most a chosen chunk size
  FILE,          // full reads; 0 at the end
  FAILING_FILE,  // full reads; the read at the end fails instead of giving 0
};

// A console whose standard input is a byte string and whose writes are logged. It never hands
// out a byte beyond the input, and fails the run when the program reads again after it has
// begun a report, after a read gave the end of the input, or after the process ended.
class FuzzConsole : public platform::PlatformServices {
 public:
  struct WriteCall {
    int32_t descriptor;
    std::string bytes;
  };

  // `input` is not copied and must outlive the console. `chunk_limit` (at least 1) caps the
  // bytes of one PIPE read.
  FuzzConsole(const uint8_t* input, size_t size, InputKind kind, int32_t chunk_limit,
              bool output_is_terminal);

  // Every read must fill exactly this buffer of `capacity` bytes. When `poison_tail` is set,
  // the buffer bytes beyond the byte after the last one read are poisoned for AddressSanitizer
  // until the next read, so that a look at a byte that no read delivered is caught. (The byte
  // right after a short read stays open: the record layer stores a line feed there.)
  void expect_reads_into(uint8_t* buffer, int32_t capacity, bool poison_tail);
  // Opens the whole expected buffer again.
  void unpoison_buffer() const;

  // Bytes that reached `descriptor`, all writes joined.
  std::string output(int32_t descriptor) const;
  // Bytes written to standard output after the first write to standard error.
  const std::string& output_after_report() const { return output_after_report_; }
  bool report_started() const { return report_started_; }
  InputKind input_kind() const { return kind_; }

  platform::DeviceKind classify(int32_t descriptor) override;
  int32_t read(int32_t descriptor, uint8_t* buffer, int32_t capacity) override;
  platform::WriteResult write(int32_t descriptor, const uint8_t* bytes, int32_t count) override;
  [[noreturn]] void exit_process(int32_t status) override;

 private:
  // The bytes the next read hands out, at most `capacity` of them.
  int32_t next_chunk(uint8_t* buffer, int32_t capacity);

  const uint8_t* input_;
  size_t size_;
  size_t consumed_ = 0;
  InputKind kind_;
  int32_t chunk_limit_;
  bool output_is_terminal_;
  // The presented form of the terminal line being handed out, and how much of it is out.
  std::string terminal_line_;
  size_t terminal_taken_ = 0;

  uint8_t* expected_buffer_ = nullptr;
  int32_t expected_capacity_ = 0;
  bool poison_tail_ = false;

  std::vector<WriteCall> writes_;
  std::string output_after_report_;
  bool report_started_ = false;
  bool input_ended_ = false;
  bool exited_ = false;
};

}  // namespace fuzz
