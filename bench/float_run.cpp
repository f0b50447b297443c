// kestral-float-bench: the float run's throughput per core, function by
// function, beside the cost of the library's calls alone on both paths
// (its limit). The floats are 64 runs of 4096 consecutive bit patterns
// (a piece of the scorer's work each), one every 2^26, so that every kind
// of argument weighs as it does in the whole run. Measured, never asserted.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "accuracy/score.h"
#include "kestral/kestral.h"

namespace {

constexpr int kRuns = 64;
constexpr std::uint64_t kRunLength = 4096;

std::vector<double> Floats() {
  std::vector<double> xs;
  for (int r = 0; r < kRuns; ++r)
    for (std::uint64_t i = 0; i < kRunLength; ++i) {
      const auto bits = static_cast<std::uint32_t>((static_cast<std::uint64_t>(r) << 26) + 0x5a5a5 + i);
      xs.push_back(static_cast<double>(std::bit_cast<float>(bits)));
    }
  return xs;
}

// The library's calls on both paths, as the scorer makes them.
void Calls(benchmark::State& state, const accuracy::Row* row) {
  const std::vector<double> xs = Floats();
  const std::vector<accuracy::Slot> slots = accuracy::SlotsOf(*row, true);
  std::vector<accuracy::Outputs> out(xs.size());
  const std::int16_t saved = kestral::CoprocessorType;
  for (auto _ : state) {
    for (const accuracy::Slot& s : slots) {
      kestral::CoprocessorType = s.path == accuracy::PathLabel::k287 ? 2 : 3;
      for (std::size_t i = 0; i < xs.size(); ++i) {
        accuracy::Args a;
        a.x = xs[i];
        s.impl->call(a, out[i]);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  kestral::CoprocessorType = saved;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

// The whole scoring, on one thread: calls, cheap values, MPFR where they
// leave a maximum open (or everywhere).
void Scores(benchmark::State& state, const accuracy::Row* row, bool fast) {
  const std::vector<double> xs = Floats();
  for (auto _ : state) {
    int run = 0;
    auto next = [&](accuracy::Job& job) {
      if (run == kRuns) return false;
      job.row = row;
      job.args.assign(xs.begin() + run * static_cast<long>(kRunLength),
                      xs.begin() + (run + 1) * static_cast<long>(kRunLength));
      // A run may cross a binade: its key is its first float's, as the
      // scorer needs only one key per job.
      job.ordinal = accuracy::Ordinal(accuracy::KeyOf(job.args[0]));
      job.first = static_cast<std::uint64_t>(run) << 26;
      ++run;
      return true;
    };
    accuracy::Tallies tallies;
    accuracy::Progress progress;
    accuracy::ScoreOptions opt;
    opt.threads = 1;
    opt.fast = fast;
    opt.library_only = true;
    accuracy::Score(next, opt, tallies, progress);
    benchmark::DoNotOptimize(tallies);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

void RegisterAll() {
  std::vector<std::string> unknown;
  for (const accuracy::Row* row : accuracy::OneArgumentRows({}, unknown)) {
    const std::string name = row->name;
    benchmark::RegisterBenchmark((name + "/calls").c_str(), [row](benchmark::State& s) {
      Calls(s, row);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/fast").c_str(), [row](benchmark::State& s) {
      Scores(s, row, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/mpfr-everywhere").c_str(), [row](benchmark::State& s) {
      Scores(s, row, false);
    })->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
