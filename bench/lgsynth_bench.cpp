// The encoding search over the LGSynth91 machines in the shared benchmark
// folder: per machine its shape, the best encoding's literals (proven or
// with its lower bound) and seconds, and beside them the literals of NOVA's
// and JEDI's codes under the same cost. One run per machine; a markdown
// table of all of them is printed at the end.
//
// Own flags (after Google Benchmark's): --effort=N (default the search's),
// --time_limit=S (default none), --threads=N (0: all cores),
// --figure=literals|pla, --min_states=N, --max_states=N, --reset (give the
// file's reset state code 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "io/kiss2_reader.h"
#include "optimum/encoding_search.h"
#include "run/best_encoding.h"

namespace {

struct Settings {
  int64_t effort = ormelo::kDefaultEffort;
  double timeLimit = 0;
  int32_t minStates = 0;
  int32_t threads = 0;
  ormelo::CostFigure figure = ormelo::CostFigure::Literals;
  int32_t maxStates = 1 << 30;
  bool reset = false;
};

struct Row {
  std::string name;
  int32_t states = 0, inputs = 0, outputs = 0;
  ormelo::EncodingResult result;
  double seconds = 0;
  int32_t novaLiterals = -1, jediLiterals = -1, novaScoredTerms = -1;
  int32_t publishedTerms = -1;
};

Settings settings;
std::vector<Row> rows;

const std::string kFolder = ORMELO_LGSYNTH_DIR;

// Codes of "STATE BITS" lines, or an empty encoding if a state is missing.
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
    e.bits = static_cast<int32_t>(it->second.size());
    e.codes.push_back(static_cast<uint32_t>(std::stoul(it->second, nullptr, 2)));
  }
  return e;
}

void RunMachine(benchmark::State& state, const std::string& name, int32_t publishedTerms) {
  for (auto _ : state) {
    ormelo::Machine m =
        ormelo::ReadKiss2File(kFolder + "/" + name + ".kiss2", ormelo::kKiss2ModelLimits).machine;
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
    auto score = [&](const char* tool, int32_t& literals, int32_t* terms) {
      const ormelo::Encoding codes = LoadCodes(kFolder + "/codes/" + name + "." + tool, m);
      if (codes.codes.empty()) return;
      ormelo::EncodingOptions o;
      o.bits = codes.bits;
      const auto scored = ormelo::CostEncoding(m, codes, o);
      if (!scored) return;
      literals = scored->cost.literals;
      if (terms != nullptr) *terms = scored->plaTerms;
    };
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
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
  }
  std::ifstream table(kFolder + "/machines.tsv");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream f(line);
    std::string name;
    int32_t states = 0, inputs = 0, outputs = 0, lines = 0, terms = 0;
    f >> name >> states >> inputs >> outputs >> lines >> terms;
    if (name.empty() || states > settings.maxStates || states < settings.minStates) continue;
    benchmark::RegisterBenchmark(("lgsynth/" + name).c_str(), RunMachine, name, terms)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
