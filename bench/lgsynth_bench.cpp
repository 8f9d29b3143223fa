// The encoding search over the LGSynth91 machines of a suite folder: per
// machine its shape, the best encoding's literals (proven or
// with its lower bound) and seconds, and beside them the literals of NOVA's
// and JEDI's codes under the same cost. One run per machine; a markdown
// table of all of them is printed at the end (under --figure=pla, the rows
// against peer_best.tsv's best peer figure and NOVA's published one).
//
// Own flags (after Google Benchmark's): --effort=N (default the search's),
// --time_limit=S (default none), --threads=N (0: all cores),
// --figure=literals|pla, --min_states=N, --max_states=N, --reset (give the
// file's reset state code 0), --minimise_states (also minimise the states
// from the file's start and encode the machine of the fewest states; a
// second table compares the two), --lgsynth_dir=DIR (the suite folder; else
// $ORMELO_LGSYNTH_DIR, else the shared folder beside the source tree).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "io/kiss2_reader.h"
#include "optimum/encoding_search.h"
#include "run/best_encoding.h"
#include "states/state_minimisation.h"

namespace {

struct Settings {
  int64_t effort = ormelo::kDefaultEffort;
  double timeLimit = 0;
  int32_t minStates = 0;
  int32_t threads = 0;
  ormelo::CostFigure figure = ormelo::CostFigure::Literals;
  int32_t maxStates = 1 << 30;
  bool reset = false;
  bool minimiseStates = false;
};

struct Row {
  std::string name;
  int32_t states = 0, inputs = 0, outputs = 0;
  ormelo::EncodingResult result;
  double seconds = 0;
  int32_t novaLiterals = -1, jediLiterals = -1, novaScoredTerms = -1;
  int32_t publishedTerms = -1;
  // With --minimise_states: the machine of the fewest states, encoded.
  std::optional<ormelo::StateMinimisation> minimised;
  double minimiseSeconds = 0;
  std::optional<ormelo::EncodingResult> minimisedResult;
  double minimisedEncodeSeconds = 0;
  int32_t peerTerms = -1;  // best_peer_product_terms of peer_best.tsv
  // Under --figure=pla, where NOVA's best codes are wider than the least
  // code length: the search again at their width, the peer's own ground.
  std::optional<ormelo::EncodingResult> atPeerBits;
  int32_t peerBits = 0;
};

Settings settings;
// Grows by one row per completed iteration, in run order. A machine that is filtered out or
// refused leaves no row.
std::vector<Row> rows;

std::string folder = ORMELO_LGSYNTH_DIR;

// best_peer_product_terms by machine, from peer_best.tsv if it is there.
std::map<std::string, int32_t> PeerTerms() {
  std::map<std::string, int32_t> out;
  std::ifstream in(folder + "/peer_best.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string name, setting;
    int32_t nova = 0, peer = -1;
    if (f >> name >> nova >> setting >> peer) out[name] = peer;
  }
  return out;
}

// Codes of "STATE BITS" lines, or an empty encoding if a state is missing
// or a code is not bits of the same width.
ormelo::Encoding LoadCodes(const std::string& path, const ormelo::Machine& m) {
  std::ifstream in(path);
  ormelo::Encoding e;
  if (!in) return e;
  std::map<std::string, std::string> byName;
  std::string name, bits;
  while (in >> name >> bits) byName[name] = bits;
  for (const std::string& s : m.stateNames) {
    const auto it = byName.find(s);
    if (it == byName.end()) return {};
    // A damaged file (s420's NOVA codes hold a "24") scores nothing.
    const std::string& code = it->second;
    if (code.empty() || code.size() > 31 || code.find_first_not_of("01") != std::string::npos ||
        (e.bits != 0 && e.bits != static_cast<int32_t>(code.size())))
      return {};
    e.bits = static_cast<int32_t>(code.size());
    e.codes.push_back(static_cast<uint32_t>(std::stoul(it->second, nullptr, 2)));
  }
  return e;
}

// As ormelo-solve --minimise-states does: from the file's start, each
// minimum machine of up to eight states (and each of one state more)
// encoded and the cheapest kept.
void MinimiseAndEncode(Row& row, const std::string& name, const ormelo::EncodingOptions& options) {
  const ormelo::Machine given =
      ormelo::ReadKiss2File(folder + "/" + name + ".kiss2", ormelo::kKiss2ModelLimits).machine;
  ormelo::StateMinimisationOptions minimise;
  minimise.alternatives = 64;
  minimise.largerUpTo = 8;
  minimise.threads = options.threads;
  minimise.workBudget = ormelo::kStateWorkBudget / ormelo::kDefaultEffort * options.effort;
  auto start = std::chrono::steady_clock::now();
  row.minimised = ormelo::MinimiseStates(given, minimise);
  row.minimiseSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!row.minimised) return;
  if (row.minimised->statesAfter == row.states) {
    row.minimisedResult = row.result;  // nothing merged: the same machine
    return;
  }
  start = std::chrono::steady_clock::now();
  const size_t tries = row.minimised->statesAfter <= 8 ? row.minimised->machines.size() : 1;
  // The alternatives after the first share one time limit.
  auto shared = start;
  for (size_t i = 0; i < tries; ++i) {
    const ormelo::MinimisedMachine& m = row.minimised->machines[i];
    ormelo::Machine free = m.machine;
    free.resetState = ormelo::kNoState;
    ormelo::EncodingOptions o = options;
    if (i == 1) shared = std::chrono::steady_clock::now();
    if (i > 0) {
      const double left =
          options.timeLimitSeconds -
          std::chrono::duration<double>(std::chrono::steady_clock::now() - shared).count();
      if (left <= 0) break;
      o.timeLimitSeconds = left / static_cast<double>(tries - i);
    }
    if (settings.reset) o.resetState = m.machine.resetState;
    const auto r = ormelo::BestEncoding(free, o);
    if (r && (!row.minimisedResult || r->cost < row.minimisedResult->cost)) row.minimisedResult = r;
  }
  row.minimisedEncodeSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunMachine(benchmark::State& state, const std::string& name, int32_t publishedTerms) {
  for (auto _ : state) {
    ormelo::Machine m;
    try {
      m = ormelo::ReadKiss2File(folder + "/" + name + ".kiss2", ormelo::kKiss2ModelLimits).machine;
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
    if (!settings.reset) m.resetState = ormelo::kNoState;
    ormelo::EncodingOptions options;
    options.effort = settings.effort;
    options.timeLimitSeconds = settings.timeLimit;
    options.threads = settings.threads;
    options.figure = settings.figure;
    const auto start = std::chrono::steady_clock::now();
    // As ormelo-solve chooses: the one-input fast path where it applies.
    const auto r = ormelo::BestEncoding(m, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r) {
      state.SkipWithError("refused");
      return;
    }
    Row row;
    row.name = name;
    row.states = m.StateCount();
    row.inputs = m.inputCount;
    row.outputs = m.outputCount;
    row.result = *r;
    row.seconds = seconds;
    row.publishedTerms = publishedTerms;
    static const std::map<std::string, int32_t> peers = PeerTerms();
    if (const auto it = peers.find(name); it != peers.end()) row.peerTerms = it->second;
    auto score = [&](const char* tool, int32_t& literals, int32_t* terms) {
      const ormelo::Encoding codes = LoadCodes(folder + "/codes/" + name + "." + tool, m);
      if (codes.codes.empty()) return;
      ormelo::EncodingOptions o;
      o.bits = codes.bits;
      const auto scored = ormelo::CostEncoding(m, codes, o);
      if (!scored) return;
      literals = scored->cost.literals;
      if (terms != nullptr) *terms = scored->plaTerms;
    };
    if (settings.minimiseStates) MinimiseAndEncode(row, name, options);
    if (settings.figure == ormelo::CostFigure::PlaTerms) {
      const ormelo::Encoding best = LoadCodes(folder + "/codes/" + name + ".nova_best", m);
      if (!best.codes.empty() && best.bits > r->encoding.bits) {
        ormelo::EncodingOptions wider = options;
        wider.bits = best.bits;
        row.atPeerBits = ormelo::BestEncoding(m, wider);
        row.peerBits = best.bits;
      }
    }
    score("nova", row.novaLiterals, &row.novaScoredTerms);
    score("jedi", row.jediLiterals, nullptr);
    state.counters["states"] = row.states;
    state.counters["literals"] = r->cost.literals;
    state.counters["lower_bound"] = r->lowerBound.literals;
    state.counters["proven"] = r->proven ? 1 : 0;
    state.counters["pla_terms"] = r->plaTerms;
    state.counters["nova_literals"] = row.novaLiterals;
    state.counters["jedi_literals"] = row.jediLiterals;
    state.counters["nova_published_terms"] = publishedTerms;
    state.counters["nova_codes_pla_terms"] = row.novaScoredTerms;
    state.counters["peer_best_terms"] = row.peerTerms;
    state.counters["pla_lower_bound"] = r->plaLowerBound;
    state.SetIterationTime(seconds);
    rows.push_back(row);
  }
}

void PrintTable() {
  std::printf(
      "\n| machine | states | inputs | outputs | effort | literals | proven / lower bound | "
      "seconds | "
      "NOVA "
      "literals | JEDI literals | PLA terms | NOVA terms (published) | NOVA codes' PLA terms | "
      "exact |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    const std::string bound =
        r.result.proven ? "proven" : "≥ " + std::to_string(r.result.lowerBound.literals);
    auto opt = [](int32_t v) { return v < 0 ? std::string("–") : std::to_string(v); };
    std::printf("| %s | %d | %d | %d | %lld | %d | %s | %.2f | %s | %s | %d | %s | %s | %s |\n",
                r.name.c_str(), r.states, r.inputs, r.outputs,
                static_cast<long long>(settings.effort), r.result.cost.literals, bound.c_str(),
                r.seconds, opt(r.novaLiterals).c_str(), opt(r.jediLiterals).c_str(),
                r.result.plaTerms, opt(r.publishedTerms).c_str(), opt(r.novaScoredTerms).c_str(),
                r.result.exactMinimisation ? "yes" : "no");
  }
}

void PrintMinimisedTable() {
  std::printf(
      "\n| machine | states | after minimisation | minimum | seconds | literals | PLA terms | "
      "literals minimised | PLA terms minimised | seconds encoding | literals kept |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  int64_t before = 0, kept = 0;
  for (const Row& r : rows) {
    if (!r.minimised || !r.minimisedResult) continue;
    const ormelo::StateMinimisation& m = *r.minimised;
    const std::string minimum =
        m.proven ? "proven" : "≥ " + std::to_string(m.lowerBound) + (m.cut ? ", cut" : "");
    const int32_t literals = r.result.cost.literals;
    const int32_t minimisedLiterals = r.minimisedResult->cost.literals;
    const int32_t keptLiterals = std::min(literals, minimisedLiterals);
    before += literals;
    kept += keptLiterals;
    std::printf("| %s | %d | %d | %s | %.2f | %d | %d | %d | %d | %.2f | %d |\n", r.name.c_str(),
                r.states, m.statesAfter, minimum.c_str(), r.minimiseSeconds, literals,
                r.result.plaTerms, minimisedLiterals, r.minimisedResult->plaTerms,
                r.minimisedEncodeSeconds, keptLiterals);
  }
  std::printf(
      "| total | | | | | %lld | | | | | %lld (%.1f %% fewer) |\n", static_cast<long long>(before),
      static_cast<long long>(kept),
      before > 0 ? 100.0 * static_cast<double>(before - kept) / static_cast<double>(before) : 0.0);
}

// Under --figure=pla: the rows against the peers' best and NOVA's
// published figure, and what ended each search (only a search the clock
// ended may give other rows on another run).
void PrintPlaTable() {
  std::printf(
      "\n| machine | states | PLA terms | proven / lower bound | best peer | NOVA terms "
      "(published) | NOVA codes' PLA terms | literals of these codes | ended by | seconds | "
      "at the best peer's code length |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  auto ended = [](const ormelo::EncodingResult& r) {
    switch (r.stoppedBy) {
      case ormelo::StoppedBy::Nothing: return "its end";
      case ormelo::StoppedBy::Effort: return "effort";
      case ormelo::StoppedBy::TimeLimit: return "time limit";
      case ormelo::StoppedBy::Interrupt: return "interrupt";
    }
    return "?";
  };
  auto opt = [](int32_t v) { return v < 0 ? std::string("–") : std::to_string(v); };
  for (const Row& r : rows) {
    const std::string bound = r.result.proven ? "proven"
                              : r.result.plaLowerBound > 0
                                  ? "≥ " + std::to_string(r.result.plaLowerBound)
                                  : "–";
    const std::string wider = r.atPeerBits ? std::to_string(r.atPeerBits->plaTerms) + " (" +
                                                 std::to_string(r.peerBits) + " bits, " +
                                                 ended(*r.atPeerBits) + ")"
                                           : "same";
    std::printf("| %s | %d | %d | %s | %s | %s | %s | %d | %s | %.2f | %s |\n", r.name.c_str(),
                r.states, r.result.plaTerms, bound.c_str(), opt(r.peerTerms).c_str(),
                opt(r.publishedTerms).c_str(), opt(r.novaScoredTerms).c_str(),
                r.result.cost.literals, ended(r.result), r.seconds, wider.c_str());
  }
}

}  // namespace

// The suite's folder, with where it came from, for the message when it
// holds no machines.
std::string FolderOrigin(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--lgsynth_dir=", 0) == 0) {
      folder = a.substr(14);
      return "--lgsynth_dir";
    }
  }
  if (const char* env = std::getenv("ORMELO_LGSYNTH_DIR"); env && *env) {
    folder = env;
    return "ORMELO_LGSYNTH_DIR";
  }
  return "the default";
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string origin = FolderOrigin(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* flag) -> const char* {
      const std::string prefix = std::string(flag) + "=";
      return a.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
    };
    if (const char* v = value("--effort")) settings.effort = std::stoll(v);
    if (const char* v = value("--time_limit")) settings.timeLimit = std::stod(v);
    if (const char* v = value("--min_states")) settings.minStates = std::stoi(v);
    if (const char* v = value("--threads")) settings.threads = std::stoi(v);
    if (const char* v = value("--max_states")) settings.maxStates = std::stoi(v);
    if (const char* v = value("--figure"))
      settings.figure =
          std::string(v) == "pla" ? ormelo::CostFigure::PlaTerms : ormelo::CostFigure::Literals;
    if (a == "--reset") settings.reset = true;
    if (a == "--minimise_states") settings.minimiseStates = true;
  }
  std::ifstream table(folder + "/machines.tsv");
  if (!table) {
    std::fprintf(stderr,
                 "lgsynth_bench: no LGSynth91 suite at '%s' (%s): it has no machines.tsv; give "
                 "the folder with --lgsynth_dir=DIR or ORMELO_LGSYNTH_DIR\n",
                 folder.c_str(), origin.c_str());
    return 2;
  }
  std::string line;
  std::getline(table, line);
  int32_t listed = 0;
  while (std::getline(table, line)) {
    std::istringstream f(line);
    std::string name;
    int32_t states = 0, inputs = 0, outputs = 0, lines = 0, terms = 0;
    f >> name >> states >> inputs >> outputs >> lines >> terms;
    if (name.empty() || states > settings.maxStates || states < settings.minStates) continue;
    ++listed;
    benchmark::RegisterBenchmark(("lgsynth/" + name).c_str(), RunMachine, name, terms)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  const size_t ran = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ran == 0) {
    if (listed == 0)
      std::fprintf(stderr, "lgsynth_bench: %s/machines.tsv lists no machine within --max_states\n",
                   folder.c_str());
    else
      std::fprintf(stderr,
                   "lgsynth_bench: none of the %d machines of %s/machines.tsv matches "
                   "--benchmark_filter\n",
                   listed, folder.c_str());
    return 2;
  }
  if (settings.figure == ormelo::CostFigure::PlaTerms)
    PrintPlaTable();
  else
    PrintTable();
  if (settings.minimiseStates) PrintMinimisedTable();
  return 0;
}
