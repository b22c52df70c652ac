// Speed of the number engines against the standard library on the same inputs:
// listio::convert_real_text against std::from_chars<float> and strtof, and listio::format_real
// against std::to_chars(double, scientific, 16) and snprintf("%.16e"). Each benchmark handles a
// whole input set per iteration and reports items (texts or values) per second; the label names
// the set. After the runs a table gives each engine's speed as a ratio to its baselines from the
// same run (the best repetition when --benchmark_repetitions is given).
//
// The text sets cover every class of input the conversion treats differently: typical amounts,
// random seven-digit amounts, random 25-digit texts, texts within one binary64 unit of a
// binary32 tie at 9, 17 and 25 significant digits (where no shortcut can decide and the full
// 80-bit conversion runs), subnormal magnitudes at 9 digits, 520-byte texts, and the texts
// that overflow the single-precision range.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "listio/real_convert.h"
#include "listio/real_format.h"

namespace {

constexpr size_t RANDOM_SET_SIZE = 1024;
constexpr uint32_t TEXT_SEED = 1234567;
constexpr uint32_t LONG_SEED = 2345678;
constexpr uint32_t TIE_SEED = 3456789;
constexpr uint32_t SUBNORMAL_SEED = 4567890;
constexpr int32_t LONG_DIGITS = 25;
constexpr size_t LONG_TEXT_LENGTH = 520;
constexpr uint32_t FLOAT_BITS_LIMIT = 0x7F7FFFFF;  // the largest finite binary32 value
constexpr uint32_t SUBNORMAL_LIMIT = 0x007FFFFF;   // the largest subnormal binary32 value
constexpr int32_t TIE_BITS = 25;                   // significant bits of a binary32 tie
constexpr size_t LONG_FORMAT_SIZE = 64;
constexpr uint32_t BITS_SEED = 7654321;
constexpr int32_t RANDOM_DIGITS = 7;
constexpr uint32_t DECIMAL_BASE = 10;
// Room for any of the baseline conversions: sign, 17 digits, point, exponent and NUL.
constexpr size_t TEXT_BUFFER_SIZE = 32;
constexpr int SCIENTIFIC_PRECISION = 16;
constexpr uint32_t EXPONENT_MASK = 0x7F800000;
constexpr double NANOSECONDS_PER_SECOND = 1e9;

struct TextSet {
  const char* name;
  std::vector<std::string> texts;
};

struct ValueSet {
  const char* name;
  std::vector<float> values;
};

// The amount texts a user typically types, from plain integers to the edges of the range.
const TextSet& typical_texts() {
  static const TextSet set{"typical",
                           {"100", "12.5", "1.5e3", "0.807", "2.7464275E38", "123.456", "-2.5",
                            "1e-45", "12345678901234567890"}};
  return set;
}

// Seven random digits, the first not zero, with the point at any of its eight places
// (0.1234567, 1234.567, 1234567).
const TextSet& random7_texts() {
  static const TextSet set = [] {
    TextSet made{"random7", {}};
    std::mt19937 random(TEXT_SEED);
    for (size_t i = 0; i < RANDOM_SET_SIZE; ++i) {
      std::string digits;
      digits.push_back(static_cast<char>('1' + random() % (DECIMAL_BASE - 1)));
      for (int32_t d = 1; d < RANDOM_DIGITS; ++d) {
        digits.push_back(static_cast<char>('0' + random() % DECIMAL_BASE));
      }
      const size_t point = random() % (RANDOM_DIGITS + 1);
      if (point == 0) {
        made.texts.push_back("0." + digits);
      } else if (point == static_cast<size_t>(RANDOM_DIGITS)) {
        made.texts.push_back(digits);
      } else {
        made.texts.push_back(digits.substr(0, point) + "." + digits.substr(point));
      }
    }
    return made;
  }();
  return set;
}

// Random digit strings of `count` digits, the first not zero.
std::string random_digits(std::mt19937& random, int32_t count) {
  std::string digits;
  digits.push_back(static_cast<char>('1' + random() % (DECIMAL_BASE - 1)));
  for (int32_t d = 1; d < count; ++d) {
    digits.push_back(static_cast<char>('0' + random() % DECIMAL_BASE));
  }
  return digits;
}

// `value` written with `digits` significant digits in the form d.ddd...e±xx.
std::string scientific_text(double value, int32_t digits) {
  std::array<char, LONG_FORMAT_SIZE> text{};
  std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value);
  return text.data();
}

// Twenty-five random digits, the point at any place, and an exponent that keeps the value in
// the single-precision range.
const TextSet& random25_texts() {
  static const TextSet set = [] {
    TextSet made{"random25", {}};
    std::mt19937 random(LONG_SEED);
    for (size_t i = 0; i < RANDOM_SET_SIZE; ++i) {
      const std::string digits = random_digits(random, LONG_DIGITS);
      const size_t point = 1 + random() % (LONG_DIGITS - 1);
      const int32_t exponent = static_cast<int32_t>(random() % 61) - 30;
      made.texts.push_back(digits.substr(0, point) + "." + digits.substr(point) + "e" +
                           std::to_string(exponent));
    }
    return made;
  }();
  return set;
}

// The midpoint between a random finite binary32 value and the next one, exact in binary64.
double random_tie(std::mt19937& random) {
  const uint32_t bits = static_cast<uint32_t>(random()) % FLOAT_BITS_LIMIT;
  const double low = std::bit_cast<float>(bits);
  const double high = std::bit_cast<float>(bits + 1);
  return (low + high) / 2;
}

// Random binary32 ties and their binary64 neighbours on either side, written with 17 or 25
// significant digits: each text lies within one binary64 unit of a tie.
TextSet near_tie_texts(const char* name, int32_t digits) {
  TextSet made{name, {}};
  std::mt19937 random(TIE_SEED + static_cast<uint32_t>(digits));
  while (made.texts.size() < RANDOM_SET_SIZE) {
    const double tie = random_tie(random);
    const double neighbour =
        random() % 2 == 0 ? std::nextafter(tie, 0.0) : std::nextafter(tie, 1e300);
    made.texts.push_back(scientific_text(random() % 3 == 0 ? tie : neighbour, digits));
  }
  return made;
}

// Binary32 ties that nine significant digits write exactly: halves and quarters of 25-bit odd
// integers (8388608.50, 4194304.25), 25-bit odd integers times 8 or 16 (134217736), and
// 3 * 5^10 = 29296875 times a power of two, written with a decimal exponent (100663296e10).
const TextSet& near_tie9_texts() {
  static const TextSet set = [] {
    TextSet made{"near_tie9", {}};
    std::mt19937 random(TIE_SEED);
    constexpr uint32_t ODD_LOW = uint32_t{1} << (TIE_BITS - 1);
    while (made.texts.size() < RANDOM_SET_SIZE) {
      const uint32_t odd = (ODD_LOW + static_cast<uint32_t>(random()) % ODD_LOW) | 1;
      std::array<char, LONG_FORMAT_SIZE> text{};
      switch (random() % 4) {
        case 0:  // a quarter, between 2^22 and 2^23
          std::snprintf(text.data(), text.size(), "%.2f", odd / 4.0);
          break;
        case 1:  // a half, between 2^23 and 2^24, its ninth digit a zero
          std::snprintf(text.data(), text.size(), "%.2f", odd / 2.0);
          break;
        case 2:  // an integer tie of nine digits
          std::snprintf(text.data(), text.size(), "%u", odd << (3 + random() % 2));
          break;
        default:  // 3 * 2^k with nine digits, times 10^10: far above 2^53
          std::snprintf(text.data(), text.size(), "%ue10", 3u << (25 + random() % 4));
          break;
      }
      made.texts.push_back(text.data());
    }
    return made;
  }();
  return set;
}

const TextSet& near_tie17_texts() {
  static const TextSet set = near_tie_texts("near_tie17", 17);
  return set;
}

const TextSet& near_tie25_texts() {
  static const TextSet set = near_tie_texts("near_tie25", 25);
  return set;
}

// Random subnormal binary32 values written with nine significant digits.
const TextSet& subnormal9_texts() {
  static const TextSet set = [] {
    TextSet made{"subnormal9", {}};
    std::mt19937 random(SUBNORMAL_SEED);
    while (made.texts.size() < RANDOM_SET_SIZE) {
      const uint32_t bits = 1 + static_cast<uint32_t>(random()) % SUBNORMAL_LIMIT;
      made.texts.push_back(scientific_text(std::bit_cast<float>(bits), 9));
    }
    return made;
  }();
  return set;
}

// Texts of 520 bytes: random digits with a point among them, and a short value behind a run of
// zeros after the point.
const TextSet& long520_texts() {
  static const TextSet set = [] {
    TextSet made{"long520", {}};
    std::mt19937 random(LONG_SEED);
    for (size_t i = 0; i < RANDOM_SET_SIZE; ++i) {
      std::string text;
      if (i % 2 == 0) {
        text = random_digits(random, static_cast<int32_t>(LONG_TEXT_LENGTH - 1));
        text.insert(1 + random() % 30, ".");
      } else {
        const std::string digits = random_digits(random, RANDOM_DIGITS);
        text = "0." + std::string(LONG_TEXT_LENGTH - 2 - digits.size() - 4, '0') + digits + "e500";
      }
      made.texts.push_back(text);
    }
    return made;
  }();
  return set;
}

// The texts beyond the single-precision range, one beyond binary64 exponents as well.
const TextSet& overflow_texts() {
  static const TextSet set{"overflow", {"1e39", "3.4028235e38", "-1e39", "-3.4028235e38"}};
  return set;
}

// The single-precision values of the typical texts.
const ValueSet& typical_values() {
  static const ValueSet set = [] {
    ValueSet made{"typical", {}};
    for (const std::string& text : typical_texts().texts) {
      made.values.push_back(std::strtof(text.c_str(), nullptr));
    }
    return made;
  }();
  return set;
}

// Random bit patterns of finite values: every exponent, subnormals and both zeros included.
const ValueSet& random_bits_values() {
  static const ValueSet set = [] {
    ValueSet made{"random_bits", {}};
    std::mt19937 random(BITS_SEED);
    while (made.values.size() < RANDOM_SET_SIZE) {
      const uint32_t bits = static_cast<uint32_t>(random());
      if ((bits & EXPONENT_MASK) != EXPONENT_MASK) {
        made.values.push_back(std::bit_cast<float>(bits));
      }
    }
    return made;
  }();
  return set;
}

template <class Convert>
void run_texts(benchmark::State& state, const TextSet& set, Convert convert) {
  state.SetLabel(set.name);
  for (auto _ : state) {
    for (const std::string& text : set.texts) {
      convert(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.texts.size()));
}

template <class Format>
void run_values(benchmark::State& state, const ValueSet& set, Format format) {
  state.SetLabel(set.name);
  for (auto _ : state) {
    for (float value : set.values) {
      format(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.values.size()));
}

void BM_convert_real(benchmark::State& state, const TextSet* set) {
  run_texts(state, *set, [](const std::string& text) {
    listio::RealConversion result = listio::convert_real_text(
        reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    benchmark::DoNotOptimize(result);
  });
}

void BM_from_chars_float(benchmark::State& state, const TextSet* set) {
  run_texts(state, *set, [](const std::string& text) {
    float value = 0.0f;
    std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(result);
  });
}

void BM_strtof(benchmark::State& state, const TextSet* set) {
  run_texts(state, *set, [](const std::string& text) {
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
  });
}

void BM_format_real(benchmark::State& state, const ValueSet* set) {
  run_values(state, *set, [](float value) {
    listio::RealText text = listio::format_real(value);
    benchmark::DoNotOptimize(text);
  });
}

void BM_to_chars_sci16(benchmark::State& state, const ValueSet* set) {
  run_values(state, *set, [](float value) {
    std::array<char, TEXT_BUFFER_SIZE> buffer;
    std::to_chars_result result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                      std::chars_format::scientific, SCIENTIFIC_PRECISION);
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(result);
  });
}

void BM_snprintf_e16(benchmark::State& state, const ValueSet* set) {
  run_values(state, *set, [](float value) {
    std::array<char, TEXT_BUFFER_SIZE> buffer;
    int length = std::snprintf(buffer.data(), buffer.size(), "%.16e", static_cast<double>(value));
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(length);
  });
}

// Every text set through each conversion.
#define TEXT_BENCHMARKS(set)                                   \
  BENCHMARK_CAPTURE(BM_convert_real, set, &set##_texts());     \
  BENCHMARK_CAPTURE(BM_from_chars_float, set, &set##_texts()); \
  BENCHMARK_CAPTURE(BM_strtof, set, &set##_texts())
TEXT_BENCHMARKS(typical);
TEXT_BENCHMARKS(random7);
TEXT_BENCHMARKS(random25);
TEXT_BENCHMARKS(near_tie9);
TEXT_BENCHMARKS(near_tie17);
TEXT_BENCHMARKS(near_tie25);
TEXT_BENCHMARKS(subnormal9);
TEXT_BENCHMARKS(long520);
TEXT_BENCHMARKS(overflow);
BENCHMARK_CAPTURE(BM_format_real, typical, &typical_values());
BENCHMARK_CAPTURE(BM_format_real, random_bits, &random_bits_values());
BENCHMARK_CAPTURE(BM_to_chars_sci16, typical, &typical_values());
BENCHMARK_CAPTURE(BM_to_chars_sci16, random_bits, &random_bits_values());
BENCHMARK_CAPTURE(BM_snprintf_e16, typical, &typical_values());
BENCHMARK_CAPTURE(BM_snprintf_e16, random_bits, &random_bits_values());

// The console report, followed by the ratio table. Keeps the best items-per-second figure of
// each benchmark over its repetitions (the median when only aggregates are reported).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the output usually goes to a log.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto counter = run.counters.find("items_per_second");
      if (run.error_occurred || counter == run.counters.end()) {
        continue;
      }
      if (run.run_type == Run::RT_Iteration) {
        double& best = best_rate_[run.run_name.str()];
        best = std::max(best, counter->second.value);
      } else if (run.aggregate_name == "median") {
        median_rate_[run.run_name.str()] = counter->second.value;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out,
                 "\nSpeed ratios, items per second of the engine over the baseline's, "
                 "same run (> 1: the engine is faster):\n");
    std::vector<std::pair<std::string, std::string>> comparisons;
    for (const char* set : {"typical", "random7", "random25", "near_tie9", "near_tie17",
                            "near_tie25", "subnormal9", "long520", "overflow"}) {
      const std::string engine = std::string("BM_convert_real/") + set;
      comparisons.emplace_back(engine, std::string("BM_from_chars_float/") + set);
      comparisons.emplace_back(engine, std::string("BM_strtof/") + set);
    }
    for (const char* set : {"typical", "random_bits"}) {
      const std::string engine = std::string("BM_format_real/") + set;
      comparisons.emplace_back(engine, std::string("BM_to_chars_sci16/") + set);
      comparisons.emplace_back(engine, std::string("BM_snprintf_e16/") + set);
    }
    for (const auto& [engine, baseline] : comparisons) {
      const double engine_rate = rate(engine);
      const double baseline_rate = rate(baseline);
      if (engine_rate <= 0.0 || baseline_rate <= 0.0) {
        continue;
      }
      std::fprintf(out, "  %-28s / %-31s = %6.2f  (%.1f vs %.1f ns/item)\n", engine.c_str(),
                   baseline.c_str(), engine_rate / baseline_rate,
                   NANOSECONDS_PER_SECOND / engine_rate, NANOSECONDS_PER_SECOND / baseline_rate);
    }
    std::fflush(out);
  }

 private:
  // The best repetition's items per second, or the median's when only aggregates are reported;
  // 0 for a benchmark that did not run.
  double rate(const std::string& name) const {
    const auto best = best_rate_.find(name);
    if (best != best_rate_.end()) {
      return best->second;
    }
    const auto median = median_rate_.find(name);
    return median != median_rate_.end() ? median->second : 0.0;
  }

  std::map<std::string, double> best_rate_;
  std::map<std::string, double> median_rate_;
};

}  // namespace

int main(int argument_count, char** arguments) {
  benchmark::Initialize(&argument_count, arguments);
  if (benchmark::ReportUnrecognizedArguments(argument_count, arguments)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
