// One line of `ormelo-solve --batch FILE --json --optimum`, per machine,
// over 1,000 seeded 16-cell lists of 6 to 8 states.
// Stage "line" is the batch's whole work for a line, in memory: the cells
// read, the catalogue search, the best encoding and the JSON line written.
// Stage "optimum" is BestEncoding and the JSON of its result alone, where
// the per-machine cost of the optimum shows without the search's noise.
// As in optimum_bench, each machine is timed on its own, best of three
// runs, and the median and p99 over the machines are the counters; the
// runs are three passes over the batch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io/cells.h"
#include "io/json_writer.h"
#include "io/report.h"
#include "run/batch.h"
#include "run/best_encoding.h"
#include "run/solver.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMachines = 1000;
constexpr int kRunsPerMachine = 3;

// Lines as a batch file holds them: input 0 of A..H, then input 1. Below
// eight states up to three cells name a state past the last, which the
// machine reads as an empty cell and the catalogue as a don't-care.
std::vector<std::string> Lines() {
  std::mt19937 rng(20240611);
  std::vector<std::string> out;
  for (int i = 0; i < kMachines; ++i) {
    const int states = 6 + static_cast<int>(rng() % 3);
    char cells[2][8]{};
    for (int u = 0; u < 2; ++u)
      for (int s = 0; s < states; ++s) cells[u][s] = static_cast<char>('A' + rng() % states);
    const int beyond = states < 8 ? static_cast<int>(rng() % 4) : 0;
    for (int e = 0; e < beyond; ++e) cells[rng() % 2][rng() % states] = 'H';
    std::string line;
    for (int u = 0; u < 2; ++u)
      for (int s = 0; s < 8; ++s) {
        if (u + s > 0) line += ',';
        if (cells[u][s] != 0) line += cells[u][s];
      }
    out.push_back(line);
  }
  return out;
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void BM_BatchLine(benchmark::State& state) {
  const bool wholeLine = state.range(0) == 0;
  ormelo::RunOptions options;
  options.batch = "-";
  options.json = true;
  options.optimum = true;
  options.kind = static_cast<ormelo::FlipFlopKind>(state.range(1));
  ormelo::EncodingOptions encoding;
  encoding.kind = options.kind;
  const std::vector<std::string> lines = Lines();
  // The optimum stage is given the machine, read outside the timing.
  std::vector<ormelo::Machine> machines;
  for (const std::string& line : lines)
    machines.push_back(ormelo::MachineFromCells(*ormelo::CellsFromList(line)));
  ormelo::Solver solver(options, &ormelo::BestEncoding, ormelo::kNoState);
  std::ostringstream text;
  std::vector<double> best(lines.size(), 1e30);
  size_t bytes = 0;
  // Each run a pass over the whole batch, as a batch meets its machines: a
  // slow spell of the computer then costs a machine one run, not all three.
  for (auto _ : state) {
    for (int run = 0; run < kRunsPerMachine; ++run) {
      for (size_t i = 0; i < lines.size(); ++i) {
        text.str("");
        const auto start = Clock::now();
        if (wholeLine) {
          const std::optional<ormelo::CellTexts> cells = ormelo::CellsFromList(lines[i]);
          ormelo::Report report = solver.Solve(*cells);
          report.line = i + 1;
          ormelo::WriteReport(text, options, report);
        } else {
          ormelo::Report report;
          report.outcome = ormelo::StartOutcome::Searched;
          report.catalogueRun = false;
          report.nstates = machines[i].StateCount();
          report.machine = &machines[i];
          report.optimumAsked = true;
          report.optimum = ormelo::BestEncoding(machines[i], encoding);
          ormelo::WriteJson(text, report, ormelo::JsonLayout::OneLine);
        }
        best[i] = std::min(best[i], Microseconds(Clock::now() - start));
        bytes = std::max(bytes, text.str().size());
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
  std::vector<double> sorted = best;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_us"] = sorted[sorted.size() / 2];
  state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
  state.counters["worst_us"] = sorted.back();
}

BENCHMARK(BM_BatchLine)
    ->ArgNames({"optimum_only", "kind"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
