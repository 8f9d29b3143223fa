// Search speed on the example machine, the worst case and the two slowest
// six-state tables known, next to the floor of the second phase: a bare loop
// that only tests code uniqueness over 163998 triples.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "io/cells.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/search_work.h"
#include "search/transition_table.h"
#include "text/line_sink.h"

// Every heap allocation of the process is counted, so that a benchmark can
// see how many happen inside the part it looks at.
namespace {
std::atomic<int64_t> g_allocations{0};

void* CountedAlloc(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const ormelo::CellTexts& ExampleCells() {
  static const ormelo::CellTexts cells = ormelo::ExampleCells();
  return cells;
}

// Fills all 150 line combos (163998 triples in the table) and stops at its
// 33rd solution, after 9483 of them.
const ormelo::CellTexts& WorstCells() {
  static const ormelo::CellTexts cells =
      ormelo::CellsFromList("D,D,D,D,A,D,,,F,D,A,B,A,B,,").value();
  return cells;
}

// Also 150 line combos, but no solution: every one of the 163998 triples
// is tried, and far more of them reach the line checks.
const ormelo::CellTexts& NoSolutionCells() {
  static const ormelo::CellTexts cells =
      ormelo::CellsFromList("F,F,D,C,C,E,,,F,A,A,A,F,D,,").value();
  return cells;
}

// 109 line combos and one solution after all 163998 triples: the slowest
// six-state table found.
const ormelo::CellTexts& SlowestCells() {
  static const ormelo::CellTexts cells =
      ormelo::CellsFromList("C,F,B,F,D,B,,,F,D,C,C,B,C,,").value();
  return cells;
}

// One workspace for the whole run, as the window keeps one.
ormelo::SearchState& Workspace() {
  static const std::unique_ptr<ormelo::SearchState> ws = [] {
    auto state = std::make_unique<ormelo::SearchState>();
    state->TempoTrace = true;
    return state;
  }();
  return *ws;
}

// Discards the trace but notes the allocation count and the time when the
// trials begin (the "Lcombos: " line is the last one before the first trial).
class PhaseMarkSink final : public ormelo::LineSink {
 public:
  void TraceLine(const std::string& line) override {
    if (line.starts_with("Lcombos: ")) {
      trialsStart = g_allocations.load(std::memory_order_relaxed);
      trialsStartTime = std::chrono::steady_clock::now();
    }
  }
  int64_t trialsStart = 0;
  std::chrono::steady_clock::time_point trialsStartTime;
};

void Search(ormelo::SearchState& ws, const ormelo::CellTexts& cells, ormelo::LineSink& sink) {
  ormelo::SearchHost host;
  std::string message;
  const auto outcome = ormelo::StartSearch(ws, cells, sink, host, message);
  benchmark::DoNotOptimize(outcome);
}

// The table of triples of the search's line combos, as BuildLcombos lays
// it out (the search itself walks them without one).
const ormelo::LcomboTable& Triples(const ormelo::SearchState& ws) {
  static const std::unique_ptr<ormelo::LcomboTable> table = std::make_unique<ormelo::LcomboTable>();
  ormelo::BuildLcombos(*table, ws.LineComboCount);
  return *table;
}

// The floor of the second phase: the code uniqueness test alone, over every
// triple.
int32_t BareUniquenessLoop(const ormelo::SearchState& ws, const ormelo::LcomboTable& t) {
  int32_t unique = 0;
  for (int32_t m = 0; m < t.LcomboCount; ++m) {
    unique += ormelo::CodesAreUnique(ws.LineCombos[t.a[m]].Xassign, ws.LineCombos[t.b[m]].Xassign,
                                     ws.LineCombos[t.c[m]].Xassign);
  }
  return unique;
}

// Seconds per pass of the bare loop over the worst case's 163998 triples,
// best of many.
double BareLoopSeconds() {
  static const double seconds = [] {
    ormelo::SearchState& ws = Workspace();
    ormelo::NullSink sink;
    Search(ws, WorstCells(), sink);
    const ormelo::LcomboTable& t = Triples(ws);
    double best = 1e9;
    for (int i = 0; i < 200; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(BareUniquenessLoop(ws, t));
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      if (elapsed.count() < best) best = elapsed.count();
    }
    return best;
  }();
  return seconds;
}

// Counters per tried triple: the worst case tries 9483 of its 163998.
// x_bare_loop is the whole search over one pass of the bare loop.
void ReportSearch(benchmark::State& state, const ormelo::SearchState& ws, double searchSeconds,
                  int64_t allocations) {
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["line_combos"] = ws.LineComboCount;
  state.counters["triples"] = ws.TripleCount;
  state.counters["tried"] = ws.Tried;
  state.counters["solutions"] = ws.SolutionCount;
  state.counters["allocs_per_search"] = static_cast<double>(allocations) / iterations;
  state.counters["ns_per_tried"] = searchSeconds / iterations / std::max(1, ws.Tried) * 1e9;
  state.counters["x_bare_loop"] = searchSeconds / iterations / BareLoopSeconds();
}

template <class Sink>
void RunSearchBenchmark(benchmark::State& state, const ormelo::CellTexts& cells) {
  ormelo::SearchState& ws = Workspace();
  BareLoopSeconds();
  Sink sink;
  double seconds = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    if constexpr (requires { sink.lines; }) sink.lines.clear();
    const int64_t before = g_allocations.load(std::memory_order_relaxed);
    const auto start = std::chrono::steady_clock::now();
    Search(ws, cells, sink);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    seconds += elapsed.count();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  ReportSearch(state, ws, seconds, allocations);
}

void BM_ExampleSearch(benchmark::State& state) {
  RunSearchBenchmark<ormelo::NullSink>(state, ExampleCells());
}
BENCHMARK(BM_ExampleSearch)->Unit(benchmark::kMicrosecond);

void BM_ExampleSearchTraced(benchmark::State& state) {
  RunSearchBenchmark<ormelo::LineCollector>(state, ExampleCells());
}
BENCHMARK(BM_ExampleSearchTraced)->Unit(benchmark::kMicrosecond);

void BM_WorstCaseSearch(benchmark::State& state) {
  RunSearchBenchmark<ormelo::NullSink>(state, WorstCells());
}
BENCHMARK(BM_WorstCaseSearch)->Unit(benchmark::kMicrosecond);

// The trace goes into a line list, as it goes into the window's memo.
void BM_WorstCaseSearchTraced(benchmark::State& state) {
  RunSearchBenchmark<ormelo::LineCollector>(state, WorstCells());
}
BENCHMARK(BM_WorstCaseSearchTraced)->Unit(benchmark::kMicrosecond);

void BM_NoSolutionSearchTraced(benchmark::State& state) {
  RunSearchBenchmark<ormelo::LineCollector>(state, NoSolutionCells());
}
BENCHMARK(BM_NoSolutionSearchTraced)->Unit(benchmark::kMicrosecond);

void BM_SlowestSearchTraced(benchmark::State& state) {
  RunSearchBenchmark<ormelo::LineCollector>(state, SlowestCells());
}
BENCHMARK(BM_SlowestSearchTraced)->Unit(benchmark::kMicrosecond);

// The search split at the first trial: the time of each part and the heap
// allocations of the trials (every trace line is still built, then dropped).
// Only the texts of passing triples may allocate there.
void RunPhasesBenchmark(benchmark::State& state, const ormelo::CellTexts& cells) {
  ormelo::SearchState& ws = Workspace();
  PhaseMarkSink sink;
  int64_t trialAllocations = 0;
  double firstSeconds = 0;
  double trialSeconds = 0;
  for (auto _ : state) {
    sink.trialsStart = -1;
    const auto start = std::chrono::steady_clock::now();
    Search(ws, cells, sink);
    const auto end = std::chrono::steady_clock::now();
    const int64_t allocationsEnd = g_allocations.load(std::memory_order_relaxed);
    if (sink.trialsStart < 0) {
      state.SkipWithError("the trials never started");
      return;
    }
    trialAllocations += allocationsEnd - sink.trialsStart;
    firstSeconds += std::chrono::duration<double>(sink.trialsStartTime - start).count();
    trialSeconds += std::chrono::duration<double>(end - sink.trialsStartTime).count();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["solutions"] = ws.SolutionCount;
  state.counters["until_trials_us"] = firstSeconds / iterations * 1e6;
  state.counters["trials_us"] = trialSeconds / iterations * 1e6;
  state.counters["allocs_in_trials"] = static_cast<double>(trialAllocations) / iterations;
  state.counters["allocs_per_solution"] =
      static_cast<double>(trialAllocations) / iterations / std::max(1, ws.SolutionCount);
}

void BM_ExamplePhases(benchmark::State& state) { RunPhasesBenchmark(state, ExampleCells()); }
BENCHMARK(BM_ExamplePhases)->Unit(benchmark::kMicrosecond);

void BM_WorstCasePhases(benchmark::State& state) { RunPhasesBenchmark(state, WorstCells()); }
BENCHMARK(BM_WorstCasePhases)->Unit(benchmark::kMicrosecond);

void BM_BareUniquenessLoop(benchmark::State& state) {
  ormelo::SearchState& ws = Workspace();
  ormelo::NullSink sink;
  Search(ws, WorstCells(), sink);
  const ormelo::LcomboTable& t = Triples(ws);
  int32_t unique = 0;
  for (auto _ : state) {
    unique = BareUniquenessLoop(ws, t);
    benchmark::DoNotOptimize(unique);
  }
  state.counters["triples"] = t.LcomboCount;
  state.counters["unique"] = unique;
  state.counters["ns_per_triple"] = benchmark::Counter(
      t.LcomboCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareUniquenessLoop)->Unit(benchmark::kMicrosecond);

// The library's own spreading and uniqueness test over the same triples.
void BM_SpreadTripleLoop(benchmark::State& state) {
  ormelo::SearchState& ws = Workspace();
  ormelo::NullSink sink;
  Search(ws, WorstCells(), sink);
  const ormelo::LcomboTable& t = Triples(ws);
  int32_t unique = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    unique = 0;
    for (int32_t m = 0; m < t.LcomboCount; ++m) {
      unique += ormelo::SpreadTriple(ws, t.a[m], t.b[m], t.c[m]) ? 1 : 0;
    }
    benchmark::DoNotOptimize(unique);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    seconds += elapsed.count();
  }
  state.counters["unique"] = unique;
  state.counters["x_bare_loop"] =
      seconds / static_cast<double>(state.iterations()) / BareLoopSeconds();
}
BENCHMARK(BM_SpreadTripleLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
