// Speed of the number engines against the standard library on the same inputs:
// listio::convert_real_text against std::from_chars<float> and strtof, and listio::format_real
// against std::to_chars(double, scientific, 16) and snprintf("%.16e"). Each benchmark handles a
// whole input set per iteration and reports items (texts or values) per second; the label names
// the set. After the runs a table gives each engine's speed as a ratio to its baselines from the
// same run (the best repetition when --benchmark_repetitions is given).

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

BENCHMARK_CAPTURE(BM_convert_real, typical, &typical_texts());
BENCHMARK_CAPTURE(BM_convert_real, random7, &random7_texts());
BENCHMARK_CAPTURE(BM_from_chars_float, typical, &typical_texts());
BENCHMARK_CAPTURE(BM_from_chars_float, random7, &random7_texts());
BENCHMARK_CAPTURE(BM_strtof, typical, &typical_texts());
BENCHMARK_CAPTURE(BM_strtof, random7, &random7_texts());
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
    const std::pair<const char*, const char*> comparisons[] = {
        {"BM_convert_real/typical", "BM_from_chars_float/typical"},
        {"BM_convert_real/typical", "BM_strtof/typical"},
        {"BM_convert_real/random7", "BM_from_chars_float/random7"},
        {"BM_convert_real/random7", "BM_strtof/random7"},
        {"BM_format_real/typical", "BM_to_chars_sci16/typical"},
        {"BM_format_real/typical", "BM_snprintf_e16/typical"},
        {"BM_format_real/random_bits", "BM_to_chars_sci16/random_bits"},
        {"BM_format_real/random_bits", "BM_snprintf_e16/random_bits"},
    };
    for (const auto& [engine, baseline] : comparisons) {
      const double engine_rate = rate(engine);
      const double baseline_rate = rate(baseline);
      if (engine_rate <= 0.0 || baseline_rate <= 0.0) {
        continue;
      }
      std::fprintf(out, "  %-28s / %-31s = %6.2f  (%.1f vs %.1f ns/item)\n", engine, baseline,
                   engine_rate / baseline_rate, NANOSECONDS_PER_SECOND / engine_rate,
                   NANOSECONDS_PER_SECOND / baseline_rate);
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
