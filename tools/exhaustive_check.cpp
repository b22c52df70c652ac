// Exhaustive checks of the two number engines over every binary32 bit pattern, run by hand
// (tools/exhaustive_check.sh builds and runs it; it takes minutes on many cores). Exits 0 when
// every check passed, 1 on any mismatch.
//
//   exhaustive_check [format|roundtrip|all|selfcheck] [THREADS]
//
// format: format_real for all 2^32 patterns against an exact reference written here: the exact
// decimal expansion of the value from a table of powers of 2 and 5 in base 10^9, rounded to 17
// digits on the 18th and then to the shown digits on the next one. Non-finite patterns against
// their special texts. Mismatches are counted, the first 200 listed with their bit patterns.
//
// roundtrip: for every finite value, its 9-significant-digit text (nearest, ties to even: the
// shortest fixed count that tells every binary32 value apart) and the text format_real prints,
// both converted back with convert_real_text. Counts the 9-digit texts that do not give the
// same bits back (or, for the largest magnitude, whose text lies above the range bound, that
// are not rejected as out of range) and lists them; counts the printed texts that fail with
// an error (and those that give other bits, which seven digits cannot avoid). Either of the
// first two fails the check.
//
// Before either (and alone with selfcheck), a sample of patterns checks the fast reference
// against the slow string reference of the tests.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "listio/real_convert.h"
#include "listio/real_format.h"
#include "runtime/message_table.h"
#include "tests/support/real_format_reference.h"

namespace {

constexpr uint32_t SIGN_BIT = 0x80000000u;
constexpr uint32_t LARGEST_FINITE = 0x7F7FFFFFu;
constexpr uint32_t INFINITY_BITS = 0x7F800000u;
constexpr uint32_t LARGEST_MAGNITUDE = 0x7FFFFFFFu;
constexpr uint32_t FRACTION_MASK = 0x007FFFFFu;
constexpr uint32_t QUIET_BIT = 0x00400000u;
constexpr uint32_t DEFAULT_NAN = 0xFFC00000u;
constexpr int32_t FRACTION_BITS = 23;
constexpr int32_t EXPONENT_BIAS = 127;
// value = significand * 2^exponent with exponent from -149 to 104.
constexpr int32_t LOWEST_BINARY_EXPONENT = 1 - EXPONENT_BIAS - FRACTION_BITS;
constexpr int32_t HIGHEST_BINARY_EXPONENT = 254 - EXPONENT_BIAS - FRACTION_BITS;

constexpr uint64_t LIMB_BASE = 1'000'000'000;
constexpr int32_t LIMB_DIGITS = 9;
// 5^149 * 2^24 has 112 decimal digits; 2^104 * 2^24 has 39.
constexpr int32_t MAX_LIMBS = 14;
constexpr int32_t MAX_DIGITS = MAX_LIMBS * LIMB_DIGITS;

constexpr int32_t CONVERSION_DIGITS = 17;
constexpr int32_t SHOWN_DIGITS = 7;
constexpr int32_t FRACTION_DIGITS = 6;
constexpr int32_t LARGEST_FIXED_EXPONENT = 7;
constexpr int32_t ROUND_TRIP_DIGITS = 9;
// The report number of a text whose value lies beyond the single-precision range.
constexpr int32_t OUT_OF_RANGE_NUMBER = 6104;
constexpr char ROUNDING_DIGIT = '5';
constexpr int32_t EXPONENT_DIGITS = 2;
constexpr int32_t NON_FINITE_LENGTH = 13;
constexpr int32_t TEXT_CAPACITY = 32;

constexpr uint32_t CHUNK_SIZE = uint32_t{1} << 20;
constexpr size_t LISTED_LIMIT = 200;
constexpr uint32_t SELF_CHECK_STRIDE = 65'521;  // a prime: the sample follows no bit structure
constexpr uint32_t SELF_CHECK_RADIUS = 3;

// A natural number in base 10^9, least significant limb first.
struct Natural {
  std::array<uint32_t, MAX_LIMBS> limbs{};
  int32_t size = 0;
};

Natural natural_from(uint64_t value) {
  Natural number;
  while (value != 0) {
    number.limbs[static_cast<size_t>(number.size++)] = static_cast<uint32_t>(value % LIMB_BASE);
    value /= LIMB_BASE;
  }
  return number;
}

// number * factor, factor below 2^32.
Natural times(const Natural& number, uint32_t factor) {
  Natural product;
  uint64_t carry = 0;
  for (int32_t i = 0; i < number.size; ++i) {
    const uint64_t step = uint64_t{number.limbs[static_cast<size_t>(i)]} * factor + carry;
    product.limbs[static_cast<size_t>(i)] = static_cast<uint32_t>(step % LIMB_BASE);
    carry = step / LIMB_BASE;
  }
  product.size = number.size;
  while (carry != 0) {
    if (product.size == MAX_LIMBS) {
      std::fprintf(stderr, "internal error: natural number too large\n");
      std::abort();
    }
    product.limbs[static_cast<size_t>(product.size++)] = static_cast<uint32_t>(carry % LIMB_BASE);
    carry /= LIMB_BASE;
  }
  return product;
}

// The multiplier of each binary exponent: 2^e for e >= 0, 5^-e for e < 0 (whose product is
// then divided by 10^-e, a shift of the decimal point).
struct PowerTable {
  std::vector<Natural> powers;

  PowerTable() {
    powers.resize(static_cast<size_t>(HIGHEST_BINARY_EXPONENT - LOWEST_BINARY_EXPONENT + 1));
    Natural power = natural_from(1);
    for (int32_t e = 0; e <= HIGHEST_BINARY_EXPONENT; ++e) {
      at(e) = power;
      power = times(power, 2);
    }
    power = natural_from(1);
    for (int32_t e = -1; e >= LOWEST_BINARY_EXPONENT; --e) {
      power = times(power, 5);
      at(e) = power;
    }
  }
  Natural& at(int32_t exponent) {
    return powers[static_cast<size_t>(exponent - LOWEST_BINARY_EXPONENT)];
  }
  const Natural& at(int32_t exponent) const {
    return powers[static_cast<size_t>(exponent - LOWEST_BINARY_EXPONENT)];
  }
};

const PowerTable& power_table() {
  static const PowerTable table;
  return table;
}

// The exact value of a finite magnitude: 0.digits times 10^exponent, digits without leading
// zeros; no digits for zero.
struct ExactDigits {
  std::array<char, MAX_DIGITS> digits{};
  int32_t count = 0;
  int32_t exponent = 0;

  char at(int32_t i) const { return i < count ? digits[static_cast<size_t>(i)] : '0'; }
  // True when a digit from index `from` on is not zero.
  bool any_after(int32_t from) const {
    for (int32_t i = from; i < count; ++i) {
      if (digits[static_cast<size_t>(i)] != '0') {
        return true;
      }
    }
    return false;
  }
};

ExactDigits exact_digits(uint32_t magnitude) {
  ExactDigits exact;
  const uint32_t field = magnitude >> FRACTION_BITS;
  uint32_t significand = magnitude & FRACTION_MASK;
  if (field != 0) {
    significand |= uint32_t{1} << FRACTION_BITS;
  }
  if (significand == 0) {
    return exact;
  }
  const int32_t binary_exponent =
      (field == 0 ? 1 : static_cast<int32_t>(field)) - EXPONENT_BIAS - FRACTION_BITS;
  const Natural number = times(power_table().at(binary_exponent), significand);
  std::array<char, LIMB_DIGITS + 1> limb_text{};
  const int32_t top = number.size - 1;
  const int written = std::snprintf(limb_text.data(), limb_text.size(), "%u",
                                    number.limbs[static_cast<size_t>(top)]);
  std::memcpy(exact.digits.data(), limb_text.data(), static_cast<size_t>(written));
  exact.count = written;
  for (int32_t i = top - 1; i >= 0; --i) {
    uint32_t limb = number.limbs[static_cast<size_t>(i)];
    for (int32_t d = LIMB_DIGITS - 1; d >= 0; --d) {
      exact.digits[static_cast<size_t>(exact.count + d)] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    exact.count += LIMB_DIGITS;
  }
  exact.exponent = exact.count + std::min(binary_exponent, 0);
  while (exact.digits[static_cast<size_t>(exact.count - 1)] == '0') {
    --exact.count;
  }
  return exact;
}

// `count` digits of 0.digits * 10^exponent; rounds up when `up` says so, carrying out of the
// first digit into the exponent.
struct Rounded {
  std::array<char, MAX_DIGITS> digits{};
  int32_t exponent = 0;
};

template <typename Digits>
Rounded round_digits(const Digits& source, int32_t exponent, int32_t count, bool up) {
  Rounded rounded;
  rounded.exponent = exponent;
  for (int32_t i = 0; i < count; ++i) {
    rounded.digits[static_cast<size_t>(i)] = source.at(i);
  }
  if (up) {
    int32_t i = count - 1;
    while (i >= 0 && rounded.digits[static_cast<size_t>(i)] == '9') {
      rounded.digits[static_cast<size_t>(i--)] = '0';
    }
    if (i < 0) {
      rounded.digits[0] = '1';
      ++rounded.exponent;
    } else {
      ++rounded.digits[static_cast<size_t>(i)];
    }
  }
  return rounded;
}

struct RoundedView {
  const Rounded& rounded;
  int32_t count;
  char at(int32_t i) const { return i < count ? rounded.digits[static_cast<size_t>(i)] : '0'; }
};

struct Text {
  std::array<char, TEXT_CAPACITY> chars{};
  int32_t length = 0;

  void put(char c) { chars[static_cast<size_t>(length++)] = c; }
  std::string_view view() const { return {chars.data(), static_cast<size_t>(length)}; }
};

void put_exponent(Text& text, char letter, int32_t exponent) {
  text.put(letter);
  text.put(exponent < 0 ? '-' : '+');
  const int32_t magnitude = exponent < 0 ? -exponent : exponent;
  std::array<char, TEXT_CAPACITY> digits{};
  const int written = std::snprintf(digits.data(), digits.size(), "%0*d", EXPONENT_DIGITS,
                                    static_cast<int>(magnitude));
  for (int i = 0; i < written; ++i) {
    text.put(digits[static_cast<size_t>(i)]);
  }
}

// The list-directed text of a finite value from its exact digits.
Text reference_text(const ExactDigits& exact, bool negative) {
  Text text;
  if (exact.count == 0) {
    for (const char c : std::string_view("0.000000E+00")) {
      text.put(c);
    }
    return text;
  }
  if (negative) {
    text.put('-');
  }
  const Rounded full = round_digits(exact, exact.exponent, CONVERSION_DIGITS,
                                    exact.at(CONVERSION_DIGITS) >= ROUNDING_DIGIT);
  const RoundedView full_view{full, CONVERSION_DIGITS};
  const bool fixed = full.exponent >= 1 && full.exponent <= LARGEST_FIXED_EXPONENT;
  const Rounded shown = round_digits(full_view, full.exponent, SHOWN_DIGITS,
                                     full_view.at(SHOWN_DIGITS) >= ROUNDING_DIGIT);
  const RoundedView shown_view{shown, SHOWN_DIGITS};
  if (fixed) {
    for (int32_t i = 0; i < shown.exponent; ++i) {
      text.put(shown_view.at(i));
    }
    text.put('.');
    for (int32_t i = shown.exponent; i < shown.exponent + FRACTION_DIGITS; ++i) {
      text.put(shown_view.at(i));
    }
    return text;
  }
  text.put(shown_view.at(0));
  text.put('.');
  for (int32_t i = 1; i <= FRACTION_DIGITS; ++i) {
    text.put(shown_view.at(i));
  }
  put_exponent(text, 'E', shown.exponent - 1);
  return text;
}

// The value to ROUND_TRIP_DIGITS significant digits, nearest with ties to even, as
// d.dddddddde+XX.
Text round_trip_text(const ExactDigits& exact, bool negative) {
  Text text;
  if (negative) {
    text.put('-');
  }
  if (exact.count == 0) {
    for (const char c : std::string_view("0.00000000e+00")) {
      text.put(c);
    }
    return text;
  }
  const char next = exact.at(ROUND_TRIP_DIGITS);
  const bool odd = (exact.at(ROUND_TRIP_DIGITS - 1) - '0') % 2 != 0;
  const bool up = next > ROUNDING_DIGIT ||
                  (next == ROUNDING_DIGIT && (exact.any_after(ROUND_TRIP_DIGITS + 1) || odd));
  const Rounded rounded = round_digits(exact, exact.exponent, ROUND_TRIP_DIGITS, up);
  text.put(rounded.digits[0]);
  text.put('.');
  for (int32_t i = 1; i < ROUND_TRIP_DIGITS; ++i) {
    text.put(rounded.digits[static_cast<size_t>(i)]);
  }
  put_exponent(text, 'e', rounded.exponent - 1);
  return text;
}

std::string non_finite_text(uint32_t bits) {
  std::string text;
  if ((bits & FRACTION_MASK) == 0) {
    text = "1#INF";
  } else if (bits == DEFAULT_NAN) {
    text = "1#IND";
  } else if ((bits & QUIET_BIT) != 0) {
    text = "1#QNAN";
  } else {
    text = "1#SNAN";
  }
  text.resize(static_cast<size_t>(NON_FINITE_LENGTH), '.');
  return text;
}

std::string formatted(uint32_t bits) {
  return listio::format_real(std::bit_cast<float>(bits)).text();
}

listio::RealConversion convert(std::string_view text) {
  return listio::convert_real_text(reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<int32_t>(text.size()));
}

// Findings of all threads: a count and the first entries.
struct Findings {
  std::atomic<uint64_t> count{0};
  std::mutex lock;
  std::vector<std::string> listed;

  void add(const std::string& entry) {
    count.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> guard(lock);
    if (listed.size() < LISTED_LIMIT) {
      listed.push_back(entry);
    }
  }
  void print(const char* title) {
    std::printf("%s: %llu\n", title, static_cast<unsigned long long>(count.load()));
    std::sort(listed.begin(), listed.end());
    for (const std::string& entry : listed) {
      std::printf("  %s\n", entry.c_str());
    }
  }
};

std::string hex(uint32_t bits) {
  std::array<char, TEXT_CAPACITY> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "0x%08X", bits);
  return buffer.data();
}

// Runs `work(first, last)` over [0, end] (inclusive) in chunks on `threads` threads.
template <typename Work>
void run_parallel(uint32_t end, unsigned threads, Work work) {
  std::atomic<uint64_t> next{0};
  const uint64_t total = uint64_t{end} + 1;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (;;) {
        const uint64_t first = next.fetch_add(CHUNK_SIZE);
        if (first >= total) {
          return;
        }
        const uint64_t last = std::min(total, first + CHUNK_SIZE) - 1;
        work(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
      }
    });
  }
  for (std::thread& thread : pool) {
    thread.join();
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fast reference against the string reference of the tests, on a sample.
bool self_check() {
  std::vector<uint32_t> sample;
  for (uint64_t bits = 0; bits <= LARGEST_FINITE; bits += SELF_CHECK_STRIDE) {
    sample.push_back(static_cast<uint32_t>(bits));
  }
  for (uint32_t field = 0; field <= (LARGEST_FINITE >> FRACTION_BITS); ++field) {
    const uint32_t power = field << FRACTION_BITS;
    for (uint32_t d = 0; d <= SELF_CHECK_RADIUS; ++d) {
      sample.push_back(power + d);
      if (power >= d) {
        sample.push_back(power - d);
      }
    }
  }
  size_t differences = 0;
  for (const uint32_t magnitude : sample) {
    if (magnitude > LARGEST_FINITE) {
      continue;
    }
    for (const uint32_t bits : {magnitude, magnitude | SIGN_BIT}) {
      const Text fast = reference_text(exact_digits(magnitude), (bits & SIGN_BIT) != 0);
      const std::string slow = test_support::reference_format(bits);
      if (fast.view() != slow) {
        if (++differences <= LISTED_LIMIT) {
          std::printf("  reference difference at %s: %.*s, tests' reference %s\n",
                      hex(bits).c_str(), fast.length, fast.chars.data(), slow.c_str());
        }
      }
    }
  }
  std::printf(
      "self-check: fast reference against the tests' reference on %zu patterns, %zu "
      "differences\n",
      sample.size() * 2, differences);
  return differences == 0;
}

bool check_format(unsigned threads) {
  const auto start = std::chrono::steady_clock::now();
  Findings mismatches;
  std::atomic<uint64_t> checked{0};
  run_parallel(LARGEST_MAGNITUDE, threads, [&](uint32_t first, uint32_t last) {
    uint64_t local = 0;
    for (uint32_t magnitude = first;; ++magnitude) {
      for (const uint32_t bits : {magnitude, magnitude | SIGN_BIT}) {
        const std::string actual = formatted(bits);
        bool same = false;
        std::string expected;
        if (magnitude >= INFINITY_BITS) {
          expected = non_finite_text(bits);
          same = actual == expected;
        } else {
          static thread_local ExactDigits exact;
          if (bits == magnitude) {
            exact = exact_digits(magnitude);
          }
          const Text reference = reference_text(exact, bits != magnitude);
          same = actual == reference.view();
          if (!same) {
            expected = std::string(reference.view());
          }
        }
        if (!same) {
          mismatches.add(hex(bits) + ": format_real \"" + std::string(actual) + "\", reference \"" +
                         expected + "\"");
        }
        ++local;
      }
      if (magnitude == last) {
        break;
      }
    }
    checked.fetch_add(local, std::memory_order_relaxed);
  });
  std::printf("format: %llu bit patterns checked in %.1f s on %u threads\n",
              static_cast<unsigned long long>(checked.load()), seconds_since(start), threads);
  mismatches.print("format_real mismatches");
  return mismatches.count.load() == 0;
}

bool check_round_trip(unsigned threads) {
  const auto start = std::chrono::steady_clock::now();
  Findings nine_digit_failures;
  Findings printed_errors;
  std::atomic<uint64_t> printed_other_bits{0};
  std::atomic<uint64_t> checked{0};
  run_parallel(LARGEST_FINITE, threads, [&](uint32_t first, uint32_t last) {
    uint64_t local_checked = 0;
    uint64_t local_other_bits = 0;
    for (uint32_t magnitude = first;; ++magnitude) {
      const ExactDigits exact = exact_digits(magnitude);
      for (const uint32_t bits : {magnitude, magnitude | SIGN_BIT}) {
        const Text nine = round_trip_text(exact, bits != magnitude);
        const listio::RealConversion back = convert(nine.view());
        // The nine-digit text of the largest magnitude, 3.40282347e+38, lies above the range
        // bound of the conversion and is rejected as out of range, as the conversion must.
        const bool as_expected =
            magnitude == LARGEST_FINITE
                ? !back.ok && runtime::error_number(back.error) == OUT_OF_RANGE_NUMBER
                : back.ok && std::bit_cast<uint32_t>(back.value) == bits;
        if (!as_expected) {
          std::string entry = hex(bits) + " " + std::string(nine.view()) + ": ";
          entry += back.ok ? "gives " + hex(std::bit_cast<uint32_t>(back.value))
                           : "error " + std::to_string(runtime::error_number(back.error));
          nine_digit_failures.add(entry);
        }
        const std::string printed = formatted(bits);
        const listio::RealConversion again = convert(printed);
        if (!again.ok) {
          printed_errors.add(hex(bits) + " " + std::string(printed) + ": error " +
                             std::to_string(runtime::error_number(again.error)));
        } else if (std::bit_cast<uint32_t>(again.value) != bits) {
          ++local_other_bits;
        }
        ++local_checked;
      }
      if (magnitude == last) {
        break;
      }
    }
    checked.fetch_add(local_checked, std::memory_order_relaxed);
    printed_other_bits.fetch_add(local_other_bits, std::memory_order_relaxed);
  });
  std::printf("roundtrip: %llu finite values checked in %.1f s on %u threads\n",
              static_cast<unsigned long long>(checked.load()), seconds_since(start), threads);
  nine_digit_failures.print("9-digit texts that do not convert back to the same bits");
  printed_errors.print("printed texts that convert with an error");
  std::printf(
      "printed texts that convert to other bits (seven digits do not identify every "
      "value): %llu\n",
      static_cast<unsigned long long>(printed_other_bits.load()));
  return nine_digit_failures.count.load() == 0 && printed_errors.count.load() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "all";
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  if (argc > 2) {
    threads = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
  }
  if (mode != "format" && mode != "roundtrip" && mode != "all" && mode != "selfcheck") {
    std::fprintf(stderr, "usage: exhaustive_check [format|roundtrip|all|selfcheck] [THREADS]\n");
    return 2;
  }
  power_table();
  if (!self_check()) {
    std::printf("the fast reference is wrong: no check run\n");
    return 1;
  }
  bool ok = true;
  if (mode == "format" || mode == "all") {
    ok = check_format(threads);
  }
  if (mode == "roundtrip" || mode == "all") {
    ok = check_round_trip(threads) && ok;
  }
  std::fflush(stdout);
  return ok ? 0 : 1;
}
