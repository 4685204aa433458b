// main for every benchmark program: names the build being measured, runs the
// benchmarks and prints the ratios registered by CompareWithReference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/reference_ratio.h"

namespace osmivane::bench {
namespace {

std::vector<std::pair<std::string, std::string>>& Pairs() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

// The console output, with a context that says what is measured: the
// library's own "built as DEBUG" line speaks of Debian's Google Benchmark
// package, not of this build, so it is replaced by a line about this build.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& context) override {
    std::ostream& out = GetErrorStream();
    out << "Running " << Context::executable_name << "\n";
    out << "Measuring the " << (*OSMIVANE_BUILD_TYPE ? OSMIVANE_BUILD_TYPE : "default (no type)")
        << " build of Osmivane, compiled with:" << OSMIVANE_BUILD_FLAGS;
    if (*OSMIVANE_BUILD_SANITIZE) out << " (sanitizers: " << OSMIVANE_BUILD_SANITIZE << ")";
    out << "\n";
    const auto& cpu = context.cpu_info;
    out << "Run on (" << cpu.num_cpus << " X " << cpu.cycles_per_second / 1e6 << " MHz CPU)\n";
    if (!cpu.load_avg.empty()) {
      out << "Load Average:";
      for (double load : cpu.load_avg) out << " " << load;
      out << "\n";
    }
    return true;
  }

  // Keeps each run's time per frame: the median when the runs are repeated
  // (make bench repeats them, the machine being shared), else the one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const auto counter = run.counters.find("time_per_frame");
      if (counter == run.counters.end()) continue;
      const Key key{run.run_name.function_name, run.run_name.args};
      if (median || mPerFrame.count(key) == 0) {
        mPerFrame[key] = counter->second.value;
        // Quality figures ("snr_..." counters) go beside the cost.
        std::string quality;
        for (const auto& [name, value] : run.counters) {
          if (name.rfind("snr", 0) != 0) continue;
          char text[64];
          std::snprintf(text, sizeof text, "%s%s %.0f", quality.empty() ? "" : ", ", name.c_str(), value.value);
          quality += text;
        }
        mQuality[key] = quality;
      }
    }
  }

  std::string Quality(const std::string& family, const std::string& args) const {
    const auto found = mQuality.find(Key{family, args});
    return found == mQuality.end() || found->second.empty() ? "" : " (" + found->second + ")";
  }

  void PrintRatios() const {
    bool header = false;
    for (const auto& [key, perFrame] : mPerFrame) {
      for (const auto& [measured, reference] : Pairs()) {
        if (measured != key.first) continue;
        const auto ref = mPerFrame.find(Key{reference, key.second});
        if (ref == mPerFrame.end() || ref->second <= 0.0) continue;
        if (!header) {
          std::printf("\nRatio to the reference measured in the same run (time per frame / reference's):\n");
          header = true;
        }
        const std::string name = key.first + "/" + key.second;
        const std::string refName = reference + "/" + key.second;
        std::printf("  %-30s %6.2f ns  vs %-28s %6.2f ns  = %5.2f x%s%s\n", name.c_str(), perFrame * 1e9,
                    refName.c_str(), ref->second * 1e9, perFrame / ref->second, Quality(key.first, key.second).c_str(),
                    Quality(reference, key.second).empty() ? "" : (" vs" + Quality(reference, key.second)).c_str());
      }
    }
  }

 private:
  using Key = std::pair<std::string, std::string>;  // family, arguments ("8/64")
  std::map<Key, double> mPerFrame;
  std::map<Key, std::string> mQuality;
};

}  // namespace

bool CompareWithReference(const std::string& family, const std::string& referenceFamily) {
  Pairs().emplace_back(family, referenceFamily);
  return true;
}

}  // namespace osmivane::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  osmivane::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
