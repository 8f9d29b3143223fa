// The two-level minimisers on seeded random functions, cycling through a
// pool of 64 so no single function decides a figure.
//
// Exact: plain random truth tables (each point on 35 %, don't-care 30 %),
// and next-state bits of random machines (a few input cubes per state,
// unused codes and unspecified inputs free: about 30 % don't-care), the
// functions the encoding search scores. Heuristic: cube functions of 16-24
// variables, single-output and ten functions sharing one cover. Exact
// shared cover: five machine-like functions of 5-7 variables.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "logic/exact.h"
#include "logic/sop.h"

namespace {

constexpr int kPool = 64;

std::vector<ormelo::TruthTable> RandomTables(int32_t n) {
  std::mt19937_64 rng(static_cast<uint64_t>(100 + n));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<ormelo::TruthTable> out;
  for (int i = 0; i < kPool; ++i) {
    ormelo::TruthTable f(n);
    for (uint64_t p = 0; p < f.Points(); ++p) {
      const double x = u(rng);
      if (x < 0.35)
        f.SetOn(p);
      else if (x < 0.65)
        f.SetDontCare(p);
    }
    out.push_back(f);
  }
  return out;
}

// Bit 0 of the next code of a machine with n - 3 inputs, 3 code bits and
// 6 or 7 states: per state, 2-4 input cubes each with a next state.
std::vector<ormelo::TruthTable> MachineTables(int32_t n) {
  const int32_t k = 3, inputs = n - k;
  std::mt19937_64 rng(static_cast<uint64_t>(200 + n));
  std::vector<ormelo::TruthTable> out;
  for (int i = 0; i < kPool; ++i) {
    ormelo::TruthTable f(n);
    for (uint64_t p = 0; p < f.Points(); ++p) f.SetDontCare(p);
    const int32_t states = 6 + static_cast<int32_t>(rng() % 2);
    for (int32_t s = 0; s < states; ++s) {
      const int32_t cubes = 2 + static_cast<int32_t>(rng() % 3);
      for (int32_t c = 0; c < cubes; ++c) {
        uint64_t care = 0, value = 0;
        for (int32_t v = 0; v < inputs; ++v)
          if (rng() % 3 != 0) {
            care |= uint64_t{1} << v;
            value |= (rng() & 1) << v;
          }
        const bool next = (rng() & 1) != 0;
        for (uint64_t in = 0; in < (uint64_t{1} << inputs); ++in) {
          if ((in & care) != value) continue;
          const uint64_t p = (in << k) | static_cast<uint64_t>(s);
          if (f.IsOn(p) || f.IsOff(p)) continue;  // the first line that matches wins
          next ? f.SetOn(p) : f.SetOff(p);
        }
      }
    }
    out.push_back(f);
  }
  return out;
}

void BM_ExactRandom(benchmark::State& state) {
  const auto pool = RandomTables(static_cast<int32_t>(state.range(0)));
  ormelo::ExactMinimiser m;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.MinimumCost(pool[i++ % pool.size()]));
}
BENCHMARK(BM_ExactRandom)->Arg(6)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_ExactMachine(benchmark::State& state) {
  const auto pool = MachineTables(static_cast<int32_t>(state.range(0)));
  ormelo::ExactMinimiser m;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.MinimumCost(pool[i++ % pool.size()]));
}
BENCHMARK(BM_ExactMachine)->Arg(6)->Arg(8)->Arg(10)->Arg(12)->Unit(benchmark::kMicrosecond);

// Every call after the first 64 finds its function remembered.
void BM_ExactMachineCached(benchmark::State& state) {
  const auto pool = MachineTables(static_cast<int32_t>(state.range(0)));
  ormelo::ExactMinimiser m;
  m.SetCache(4096);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.MinimumCost(pool[i++ % pool.size()]));
}
BENCHMARK(BM_ExactMachineCached)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_LowerBoundRandom(benchmark::State& state) {
  const auto pool = RandomTables(static_cast<int32_t>(state.range(0)));
  ormelo::ExactMinimiser m;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.LowerBound(pool[i++ % pool.size()]));
}
BENCHMARK(BM_LowerBoundRandom)->Arg(6)->Arg(8)->Arg(10)->Arg(12)->Unit(benchmark::kMicrosecond);

ormelo::Cube RandomCube(int32_t n, int32_t literals, std::mt19937_64& rng) {
  ormelo::Cube c;
  for (int32_t v = 0; v < n; ++v)
    if (static_cast<int32_t>(rng() % static_cast<uint64_t>(n)) < literals) {
      c.care |= uint64_t{1} << v;
      if ((rng() & 1) != 0) c.value |= uint64_t{1} << v;
    }
  return c;
}

ormelo::CubeFunction RandomCubeFunction(int32_t n, std::mt19937_64& rng) {
  ormelo::CubeFunction f;
  f.variables = n;
  const int32_t on = 8 + static_cast<int32_t>(rng() % 16);
  for (int32_t i = 0; i < on; ++i) f.on.push_back(RandomCube(n, n / 2, rng));
  for (int32_t i = 0; i < 6; ++i) f.dontCare.push_back(RandomCube(n, n / 2 + 1, rng));
  return f;
}

void BM_Heuristic(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::mt19937_64 rng(static_cast<uint64_t>(300 + n));
  std::vector<ormelo::CubeFunction> pool;
  for (int i = 0; i < kPool; ++i) pool.push_back(RandomCubeFunction(n, rng));
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(ormelo::HeuristicMinimumCover(pool[i++ % pool.size()]));
}
BENCHMARK(BM_Heuristic)->Arg(16)->Arg(20)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_MultiOutput(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::mt19937_64 rng(static_cast<uint64_t>(400 + n));
  std::vector<ormelo::MultiFunction> pool;
  for (int i = 0; i < kPool / 4; ++i) {
    ormelo::MultiFunction f;
    f.variables = n;
    for (int j = 0; j < 10; ++j) f.functions.push_back(RandomCubeFunction(n, rng));
    pool.push_back(f);
  }
  const auto effort = state.range(1) != 0 ? ormelo::Effort::Thorough : ormelo::Effort::Fast;
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(ormelo::MinimiseMultiOutput(pool[i++ % pool.size()], effort));
}
// Second argument: 1 thorough, 0 fast.
BENCHMARK(BM_MultiOutput)->ArgsProduct({{16, 20, 24}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_ExactMultiOutput(benchmark::State& state) {
  // Five functions of machine-like next-state bits sharing one cover.
  const int32_t n = static_cast<int32_t>(state.range(0));
  const auto tables = MachineTables(n);
  std::vector<ormelo::MultiFunction> pool;
  for (size_t i = 0; i + 5 <= tables.size(); i += 5) {
    ormelo::MultiFunction f;
    f.variables = n;
    for (size_t j = i; j < i + 5; ++j) {
      ormelo::CubeFunction g;
      g.variables = n;
      for (uint64_t p = 0; p < tables[j].Points(); ++p) {
        const ormelo::Cube point{p, (uint64_t{1} << n) - 1};
        if (tables[j].IsOn(p))
          g.on.push_back(point);
        else if (!tables[j].IsOff(p))
          g.dontCare.push_back(point);
      }
      f.functions.push_back(g);
    }
    pool.push_back(f);
  }
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(ormelo::ExactMultiOutput(pool[i++ % pool.size()], INT64_MAX));
}
BENCHMARK(BM_ExactMultiOutput)->Arg(5)->Arg(6)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
