// The exact optimum per machine, self-check included, over 1,000 seeded
// random machines of each state count, fully specified and with 1-4 empty
// cells. What matters is the time of one machine, so each is timed on its
// own (best of three runs, which keeps timer and scheduler noise out of the
// worst case) and the median and worst over the machines are the counters.
// Start-up is the very first call of the process, tables and all. Last,
// the costing of given codes on larger machines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "optimum/encoding_search.h"
#include "optimum/optimum.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMachines = 1000;
constexpr int kRunsPerMachine = 3;

std::vector<ormelo::Machine> Machines(int states, bool withEmptyCells) {
  std::mt19937 rng(static_cast<uint32_t>(1000 * states + (withEmptyCells ? 1 : 0)));
  std::vector<ormelo::Machine> out;
  for (int i = 0; i < kMachines; ++i) {
    int32_t next[2][8]{};  // 1-based, 0: empty
    for (int u = 0; u < 2; ++u)
      for (int s = 0; s < states; ++s) next[u][s] = 1 + static_cast<int32_t>(rng() % states);
    if (withEmptyCells) {
      // 1-4 distinct cells left empty.
      const int empties = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < empties;) {
        int32_t& cell = next[rng() % 2][rng() % states];
        if (cell == 0) continue;
        cell = 0;
        ++e;
      }
    }
    ormelo::Machine m;
    m.stateNames.resize(static_cast<size_t>(states));
    for (int32_t s = 0; s < states; ++s)
      for (uint32_t u = 0; u < 2; ++u) {
        if (next[u][s])
          m.transitions.push_back({ormelo::InputCube{u, 1}, s, next[u][s] - 1, 0, 0, 0});
      }
    out.push_back(m);
  }
  return out;
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double g_startupUs = 0;

void BM_Optimum(benchmark::State& state) {
  const int states = static_cast<int>(state.range(0));
  const bool empty = state.range(1) != 0;
  ormelo::EncodingOptions options;
  options.kind = static_cast<ormelo::FlipFlopKind>(state.range(2));
  const std::vector<ormelo::Machine> machines = Machines(states, empty);
  std::vector<double> best(machines.size());
  std::vector<double> single(machines.size());
  for (auto _ : state) {
    for (size_t i = 0; i < machines.size(); ++i) {
      best[i] = 1e30;
      single[i] = 0;
      for (int run = 0; run < kRunsPerMachine; ++run) {
        const auto start = Clock::now();
        auto result = ormelo::FindOptimum(machines[i], options);
        const double us = Microseconds(Clock::now() - start);
        benchmark::DoNotOptimize(result);
        best[i] = std::min(best[i], us);
        single[i] = std::max(single[i], us);
      }
    }
  }
  std::vector<double> sorted = best;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_us"] = sorted[sorted.size() / 2];
  state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
  state.counters["worst_us"] = sorted.back();
  state.counters["worst_single_run_us"] = *std::max_element(single.begin(), single.end());
}

// D for every state count, fully specified and with empty cells; T and JK
// for the 8-state machines.
BENCHMARK(BM_Optimum)
    ->ArgNames({"states", "empty_cells", "kind"})
    ->Args({6, 0, 0})
    ->Args({6, 1, 0})
    ->Args({7, 0, 0})
    ->Args({7, 1, 0})
    ->Args({8, 0, 0})
    ->Args({8, 1, 0})
    ->Args({8, 0, 1})
    ->Args({8, 1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Costing given codes, as a climb over encodings does: a seeded machine of
// 6 inputs and 8 outputs, 4 rows per state over cubes with don't-cares,
// under binary codes, with and without the shared cover.
void BM_CostEncoding(benchmark::State& state) {
  const int32_t states = static_cast<int32_t>(state.range(0));
  std::mt19937 rng(static_cast<uint32_t>(states));
  ormelo::Machine m;
  m.inputCount = 6;
  m.outputCount = 8;
  m.stateNames.resize(static_cast<size_t>(states));
  for (int32_t s = 0; s < states; ++s)
    for (uint32_t row = 0; row < 4; ++row) {
      // Rows split on the first two inputs, so they never overlap.
      const uint32_t care = 3u | (rng() & 0x3cu);
      const uint32_t value = row | (rng() & care & 0x3cu);
      const uint64_t outputCare = rng() & 0xffu;
      const int32_t to = static_cast<int32_t>(rng() % static_cast<uint32_t>(states));
      m.transitions.push_back(
          {ormelo::InputCube{value, care}, s, to, rng() & outputCare, outputCare, 0});
    }
  ormelo::Encoding codes;
  codes.bits = ormelo::MinimumCodeBits(states);
  for (int32_t s = 0; s < states; ++s) codes.codes.push_back(static_cast<uint32_t>(s));
  ormelo::EncodingOptions options;
  options.sharedCover = state.range(1) != 0;
  for (auto _ : state) {
    auto r = ormelo::CostEncoding(m, codes, options);
    if (!r) state.SkipWithError("refused");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CostEncoding)
    ->ArgNames({"states", "shared_cover"})
    ->ArgsProduct({{12, 24}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_Startup(benchmark::State& state) {
  for (auto _ : state) {
  }
  state.counters["first_call_us"] = g_startupUs;
}
BENCHMARK(BM_Startup)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Before anything else touches the optimum or its tables.
  const std::vector<ormelo::Machine> first = Machines(8, false);
  const auto start = Clock::now();
  auto result = ormelo::FindOptimum(first.front());
  g_startupUs = Microseconds(Clock::now() - start);
  benchmark::DoNotOptimize(result);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
