// The ormelo_fsm pass: finds, extracts and expands FSMs as Yosys's fsm pass
// does, then builds each one's next-state and output logic from minimised
// covers under the codes that map smallest, in place of fsm_recode and
// fsm_map.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel/sigtools.h"
#include "kernel/yosys.h"
#include "optimum/encoding_search.h"
#include "passes/fsm/fsmdata.h"
#include "states/state_minimisation.h"
#include "yosys/fsm_absorb.h"
#include "yosys/fsm_figure.h"
#include "yosys/fsm_logic.h"
#include "yosys/fsm_machine.h"
#include "yosys/fsm_netlist.h"

USING_YOSYS_NAMESPACE
PRIVATE_NAMESPACE_BEGIN

using ormelo::Encoding;
using ormelo::EncodingOptions;
using ormelo::kNoState;
using ormelo::yosys::AddLogic;
using ormelo::yosys::Apart;
using ormelo::yosys::CodeConst;
using ormelo::yosys::CodeText;
using ormelo::yosys::Figure;
using ormelo::yosys::FigureName;
using ormelo::yosys::FsmLogic;
using ormelo::yosys::FsmMachine;
using ormelo::yosys::HandedOutNames;
using ormelo::yosys::LogicSignals;
using ormelo::yosys::MachineFromFsm;
using ormelo::yosys::MeasureModule;
using ormelo::yosys::SyncReset;

using Clock = std::chrono::steady_clock;

constexpr int kMaxExpandInputs = 20;
constexpr int kMaxMergedInputs = 8;
constexpr int32_t kMaxProvenStates = 8;
constexpr const char* kClimbCut = "climb cut short by the time limit";

struct Settings {
  Figure figure = Figure::Lut6;
  double timeLimitSeconds = 20;
  int32_t threads = 0;
  int64_t climbBudget = 600;  // encodings the climb may cost
  bool minimiseStates = false;
  // -codes: per state code in the source, the designer's code.
  std::map<std::string, std::string> codes;
  std::string codesFile;
  bool codesOnly = false;
};

bool Binary(const std::string& text) {
  return !text.empty() && text.find_first_not_of("01") == std::string::npos;
}

// "STATE BITS" lines, both MSB first as the log prints them; # starts a
// comment. "" when the file reads, else what is wrong.
std::string ReadCodes(const std::string& file, std::map<std::string, std::string>& codes) {
  std::ifstream in(file);
  if (!in) return "cannot read " + file;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string state, bits, more;
    if (!(words >> state)) continue;
    const std::string where = file + ":" + std::to_string(number) + ": ";
    if (!(words >> bits) || (words >> more) || !Binary(state) || !Binary(bits))
      return where + "expected a state's code and its new code, both in 0 and 1";
    if (bits.size() > 32) return where + "more than 32 bits";
    if (!codes.empty() && codes.begin()->second.size() != bits.size())
      return where + "a code of another width than the first";
    if (!codes.emplace(state, bits).second) return where + "the state " + state + " again";
  }
  if (codes.empty()) return file + ": no codes";
  return "";
}

// The file's codes for the cell's states, or why there are none.
std::optional<Encoding> GivenCodes(const FsmData& fsm, const Settings& settings, std::string& why) {
  Encoding e;
  e.bits = static_cast<int32_t>(settings.codes.begin()->second.size());
  std::set<std::string> seen;
  for (const auto& code : fsm.state_table) {
    const auto found = settings.codes.find(code.as_string());
    if (found == settings.codes.end()) {
      why = "-codes: " + settings.codesFile + " has no code for the state " + code.as_string();
      return std::nullopt;
    }
    if (!seen.insert(found->second).second) {
      why = "-codes: two states have the code " + found->second;
      return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : found->second) value = value << 1 | (c == '1' ? 1u : 0u);
    e.codes.push_back(value);
  }
  return e;
}

std::vector<std::string> SignalNames(const RTLIL::SigSpec& sig) {
  std::vector<std::string> names;
  for (int i = 0; i < GetSize(sig); ++i) names.push_back(log_signal(sig[i]));
  return names;
}

struct Candidate {
  std::string name;
  Encoding encoding;
  std::string note;    // how the codes were found, for the log
  int32_t source = 0;  // which machine the codes are for (see Map)
};

// The design's codes without the bits every state has alike.
std::optional<Encoding> OwnCodes(const FsmData& fsm) {
  std::vector<int> varying;
  for (int j = 0; j < fsm.state_bits; ++j) {
    bool differs = false;
    for (const auto& code : fsm.state_table) {
      const RTLIL::State s = code.bits.at(static_cast<size_t>(j));
      if (s != RTLIL::State::S0 && s != RTLIL::State::S1) return std::nullopt;
      differs = differs || s != fsm.state_table[0].bits[static_cast<size_t>(j)];
    }
    if (differs) varying.push_back(j);
  }
  if (varying.empty() || varying.size() > 32) return std::nullopt;
  Encoding e;
  e.bits = static_cast<int32_t>(varying.size());
  for (const auto& code : fsm.state_table) {
    uint32_t value = 0;
    for (size_t k = 0; k < varying.size(); ++k)
      if (code.bits[static_cast<size_t>(varying[k])] == RTLIL::State::S1) value |= uint32_t{1} << k;
    e.codes.push_back(value);
  }
  return e;
}

// As fsm_recode numbers them: the reset state first.
Encoding Counted(const ormelo::Machine& m, bool oneHot) {
  const int32_t n = m.StateCount();
  Encoding e;
  e.bits = oneHot ? n : ormelo::MinimumCodeBits(n);
  int32_t next = m.resetState != kNoState ? 1 : 0;
  for (int32_t s = 0; s < n; ++s) {
    const int32_t index = s == m.resetState ? 0 : next++;
    e.codes.push_back(oneHot ? uint32_t{1} << index : static_cast<uint32_t>(index));
  }
  return e;
}

// First-improvement swaps and moves to free codes under Ormelo's literals,
// in a fixed order and within a count of encodings costed: the same codes
// every run and on any thread count (the threads cost the next moves in
// the order together; those after an improvement are costed again from
// it, and only the moves taken in order count). Stops early at the
// deadline. widest: raised to the most costings run at once.
Encoding Climb(const ormelo::Machine& m, Encoding codes, int64_t budget, Clock::time_point deadline,
               int32_t threads, bool& cut, int32_t& widest) {
  EncodingOptions options;
  options.resetState = m.resetState;
  options.sharedCover = false;
  auto costOf = [&](const Encoding& e) {
    const auto r = ormelo::CostEncoding(m, e, options);
    return r ? r->cost : ormelo::SopCost{INT32_MAX, INT32_MAX};
  };
  ormelo::SopCost best = costOf(codes);
  const int32_t n = m.StateCount();
  const uint32_t space = uint32_t{1} << codes.bits;
  bool improved = true;
  while (improved) {
    improved = false;
    for (int32_t a = 0; a < n; ++a) {
      if (a == m.resetState) continue;
      std::vector<bool> used(space, false);
      for (uint32_t c : codes.codes) used[c] = true;
      std::vector<uint32_t> tries;
      for (int32_t b = a + 1; b < n; ++b)
        if (b != m.resetState) tries.push_back(codes.codes[static_cast<size_t>(b)]);
      for (uint32_t c = 0; c < space; ++c)
        if (!used[c] && !(c == 0 && m.resetState != kNoState)) tries.push_back(c);
      for (size_t t = 0; t < tries.size();) {
        if (budget <= 0) return codes;
        if (Clock::now() >= deadline) {
          cut = true;
          return codes;
        }
        const size_t batch = std::min<size_t>(
            {tries.size() - t, static_cast<size_t>(threads), static_cast<size_t>(budget)});
        widest = std::max(widest, static_cast<int32_t>(batch));
        std::vector<Encoding> trials(batch, codes);
        for (size_t k = 0; k < batch; ++k) {
          Encoding& trial = trials[k];
          const uint32_t mine = trial.codes[static_cast<size_t>(a)];
          for (uint32_t& c : trial.codes)
            if (c == tries[t + k]) c = mine;
          trial.codes[static_cast<size_t>(a)] = tries[t + k];
        }
        std::vector<ormelo::SopCost> costs(batch);
        std::vector<std::future<void>> running;
        for (size_t k = 1; k < batch; ++k)
          running.push_back(
              std::async(std::launch::async, [&, k] { costs[k] = costOf(trials[k]); }));
        costs[0] = costOf(trials[0]);
        for (auto& r : running) r.get();
        size_t k = 0;
        while (k < batch) {
          --budget;
          const bool better = costs[k] < best;
          if (better) {
            best = costs[k];
            codes = std::move(trials[k]);
            improved = true;
          }
          ++k;
          if (better) break;
        }
        t += k;
      }
    }
  }
  return codes;
}

// Ormelo's codes of fewest literals: the proven optimum where the search
// finishes, else the climb from binary codes; and, for a machine of up to
// 16 states, the climb with one code bit more, whose free codes let states
// move apart. widest: as Climb's.
std::vector<Candidate> OrmeloCodes(const ormelo::Machine& m, const Settings& settings,
                                   Clock::time_point deadline, int32_t& widest) {
  std::vector<Candidate> found;
  const int32_t bits = ormelo::MinimumCodeBits(m.StateCount());
  bool proven = false;
  // Up to eight states the proof takes well under a second; beyond, whether
  // it finishes in time would decide the codes, so the climb does.
  if (m.inputCount + bits <= 16 && m.StateCount() <= kMaxProvenStates) {
    EncodingOptions options;
    options.resetState = m.resetState;
    options.threads = settings.threads;
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    options.timeLimitSeconds = std::max(0.1, left / 2);
    const auto r = ormelo::FindBestEncoding(m, options);
    if (r && r->proven) {
      found.push_back({"ormelo", r->encoding, "proven optimal literals"});
      proven = true;
    }
  }
  auto climb = [&](const char* name, int32_t width, int64_t budget) {
    bool cut = false;
    Encoding start = Counted(m, false);
    start.bits = width;
    const int32_t threads =
        settings.threads > 0
            ? settings.threads
            : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
    const Encoding codes = Climb(m, start, budget, deadline, threads, cut, widest);
    found.push_back({name, codes, cut ? kClimbCut : "climb"});
  };
  if (!proven) climb("ormelo", bits, settings.climbBudget);
  if (m.StateCount() <= 16 && bits < ormelo::kMachineMaxBits)
    climb("ormelo+1", bits + 1, settings.climbBudget / 2);
  return found;
}

// The machine of fewest states that does what the cell's does from where
// the register starts, and per state of the cell the state it became.
struct Fewer {
  ormelo::Machine machine;
  std::vector<int32_t> stateOf;
  SyncReset reset;
};

// The start is the reset state, else the initial value's: with neither,
// the register may start anywhere and every state counts. A start from
// which the initial value's state cannot be reached would lose it. `text`
// says what happened, for the log line.
std::optional<Fewer> Minimise(const ormelo::Machine& machine, const FsmData& fsm, RTLIL::Cell* cell,
                              const SyncReset& reset, double seconds, int32_t threads,
                              std::string& text) {
  int32_t init = kNoState;
  if (cell->attributes.count(ID::init))
    for (size_t s = 0; s < fsm.state_table.size(); ++s)
      if (cell->attributes.at(ID::init).bits == fsm.state_table[s].bits)
        init = static_cast<int32_t>(s);
  int32_t start = machine.resetState != kNoState ? machine.resetState : reset.state;
  if (start == kNoState) start = init;
  if (start == kNoState) {
    text = "; not minimised: no reset or initial state to start from";
    return std::nullopt;
  }
  ormelo::StateMinimisationOptions options;
  options.start = start;
  options.timeLimitSeconds = seconds;
  options.threads = threads;
  const std::optional<ormelo::StateMinimisation> found =
      ormelo::yosys::MinimiseForLog(machine, options, text);
  if (!found) return std::nullopt;
  const ormelo::MinimisedMachine& kept = found->machines[0];
  if (init != kNoState && kept.stateClass[static_cast<size_t>(init)] == kNoState) {
    text += ", not used: the reset cannot reach the initial value's state";
    return std::nullopt;
  }
  Fewer fewer{kept.machine, kept.stateClass, {}};
  if (reset.input >= 0) fewer.reset = ormelo::yosys::FindSyncReset(fewer.machine);
  return fewer;
}

// What the machine's logic reads and drives: the cell's own ports, or the
// signals AbsorbFsm read it over and the cells it takes the place of.
struct View {
  RTLIL::SigSpec inputs;
  RTLIL::SigSpec outputs;
  // By name, not IdString: a name held here would outlive its cell, and a
  // scratch run would see its slot taken where the real flow finds it free.
  std::vector<std::string> cells;
};

// The same signal in another copy of the module, by its wires' names.
RTLIL::SigSpec InModule(RTLIL::Module* module, const RTLIL::SigSpec& sig) {
  RTLIL::SigSpec mapped;
  for (const RTLIL::SigBit& b : sig)
    mapped.append(b.wire == nullptr ? b : RTLIL::SigBit(module->wire(b.wire->name), b.offset));
  return mapped;
}

// The register, its reset and initial value, then the logic, in place of
// the cell.
// stateOf: per state of the cell, the state of the logic's machine it is
// (kNoState: none, a state that cannot be reached).
void Install(RTLIL::Module* module, RTLIL::Cell* cell, const FsmData& fsm, const View& view,
             const std::vector<int32_t>& stateOf, const std::vector<int32_t>& outputOf,
             const FsmLogic& logic, bool asyncReset, bool warn) {
  const Encoding& e = logic.encoding;
  const SyncReset& reset = logic.reset;
  const RTLIL::SigSpec ctrlIn = InModule(module, view.inputs);
  const RTLIL::SigSpec ctrlOut = InModule(module, view.outputs);
  for (const std::string& name : view.cells)
    if (RTLIL::Cell* taken = module->cell(RTLIL::IdString(name))) module->remove(taken);
  RTLIL::Wire* state =
      module->addWire(module->uniquify(cell->parameters[ID::NAME].decode_string()), e.bits);
  state->attributes[ID::fsm_encoding] = RTLIL::Const("none");
  const LogicSignals signals = AddLogic(module, logic, ctrlIn, state);
  RTLIL::Wire* next = module->addWire(NEW_ID, e.bits);
  module->connect(next, signals.next);
  const RTLIL::SigSpec clk = cell->getPort(ID::CLK);
  const bool clkPolarity = cell->parameters[ID::CLK_POLARITY].as_bool();
  if (asyncReset && fsm.reset_state >= 0) {
    module->addAdff(NEW_ID, clk, cell->getPort(ID::ARST), next, state,
                    CodeConst(e, stateOf[static_cast<size_t>(fsm.reset_state)]), clkPolarity,
                    cell->parameters[ID::ARST_POLARITY].as_bool());
  } else if (reset.input >= 0) {
    module->addSdff(NEW_ID, clk, ctrlIn[reset.input], next, state, CodeConst(e, reset.state),
                    clkPolarity, reset.level);
  } else {
    module->addDff(NEW_ID, clk, next, state, clkPolarity);
  }
  if (cell->attributes.count(ID::init)) {
    const RTLIL::Const init = cell->attributes.at(ID::init);
    bool found = false;
    for (size_t s = 0; s < fsm.state_table.size() && !found; ++s)
      if (init.bits == fsm.state_table[s].bits && stateOf[s] != kNoState) {
        state->attributes[ID::init] = CodeConst(e, stateOf[s]);
        found = true;
      }
    if (!found && warn)
      log_warning(
          "FSM %s.%s: its initial value %s is no state's code; the register starts "
          "unknown.\n",
          log_id(module), log_id(cell), log_signal(init));
  }
  for (int k = 0; k < GetSize(ctrlOut); ++k)
    module->connect(ctrlOut[k],
                    signals.outputs.at(static_cast<size_t>(outputOf[static_cast<size_t>(k)])));
  module->remove(cell);
}

// Yosys's own mapping of the cell under fsm_recode's codes, its register
// marked so that synth's fsm leaves it alone.
void MapByYosys(RTLIL::Module* module, RTLIL::Cell* cell, const std::string& encoding) {
  RTLIL::Design* design = module->design;
  RTLIL::Selection only(false);
  only.selected_members[module->name].insert(cell->name);
  const RTLIL::IdString stateName = module->uniquify(cell->parameters[ID::NAME].decode_string());
  cell->attributes[ID::fsm_encoding] = RTLIL::Const("auto");
  Pass::call_on_selection(design, only, "tee -q fsm_recode -encoding " + encoding);
  Pass::call_on_selection(design, only, "tee -q fsm_map");
  if (RTLIL::Wire* state = module->wire(stateName))
    state->attributes[ID::fsm_encoding] = RTLIL::Const("none");
}

// An FSM that fsm_expand took, as it was before: fsm maps it so, and its
// mapping competes as Yosys's own flow.
struct Unexpanded {
  // The module then, as clone() leaves it: in the reverse order, which
  // cloneInto turns back. It holds the names of cells fsm_expand removed:
  // every run and the install let it go first, so that their slots are
  // free as in the real flow after the pass.
  std::unique_ptr<RTLIL::Module> before;
  std::optional<int64_t> figures[2];  // binary, one-hot
};

void LetGo(Unexpanded* unexpanded) {
  if (unexpanded != nullptr) unexpanded->before.reset();
}

// nullopt: the run failed.
std::optional<int64_t> MeasureYosysMapping(RTLIL::Module* module, RTLIL::Cell* cell,
                                           const char* encoding, Figure figure,
                                           Unexpanded* unexpanded) {
  return Apart([&] {
    LetGo(unexpanded);
    MapByYosys(module, cell, encoding);
    return MeasureModule(module, figure);
  });
}

constexpr const char* kYosysEncodings[] = {"binary", "one-hot"};

// The module's contents put back as they were.
void PutBack(RTLIL::Module* module, const Unexpanded& unexpanded) {
  std::vector<RTLIL::Cell*> cells;
  for (auto cell : module->cells()) cells.push_back(cell);
  for (RTLIL::Cell* cell : cells) module->remove(cell);
  pool<RTLIL::Wire*> wires;
  for (auto wire : module->wires()) wires.insert(wire);
  module->new_connections({});
  module->remove(wires);
  unexpanded.before->cloneInto(module);
  module->fixup_ports();
}

struct Scored {
  Candidate candidate;
  std::optional<FsmLogic> logic;  // none: fsm_map's, under candidate.name's codes
  int64_t figure = 0;
  size_t index = 0;         // in the candidate list; SIZE_MAX for fsm_map's
  bool unexpanded = false;  // fsm_map's of the FSM before fsm_expand
  int64_t Literals() const { return logic ? logic->cost.literals : INT64_MAX; }
};

// The bits something in the module reads: a cell's input or an output port.
pool<RTLIL::SigBit> ReadBits(RTLIL::Module* module, const SigMap& sigmap) {
  pool<RTLIL::SigBit> read;
  for (auto cell : module->cells())
    for (const auto& [port, sig] : cell->connections())
      if (!cell->output(port))
        for (const RTLIL::SigBit& bit : sigmap(sig)) read.insert(bit);
  for (auto wire : module->wires())
    if (wire->port_output)
      for (const RTLIL::SigBit& bit : sigmap(wire)) read.insert(bit);
  return read;
}

// The encoding under which fsm should map the FSM before fsm_expand took it
// (unexpanded), where that wins; else "".
std::string Map(RTLIL::Module* module, RTLIL::Cell* cell, const Settings& settings, bool expanded,
                Unexpanded* unexpanded, std::vector<RTLIL::Cell*>& leftToYosys) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(settings.timeLimitSeconds));
  const std::string fsmName = log_id(cell->parameters[ID::NAME].decode_string());
  const std::string where =
      stringf("FSM %s.%s (%s)", log_id(module), fsmName.c_str(), log_id(cell));
  const std::string encodingAttr = cell->get_string_attribute(ID::fsm_encoding);
  if (!encodingAttr.empty() && encodingAttr != "auto") {
    log("%s: mapped by Yosys: its fsm_encoding is `%s'.\n", where.c_str(), encodingAttr.c_str());
    leftToYosys.push_back(cell);
    return "";
  }
  FsmData fsm;
  fsm.copy_from_cell(cell);
  const HandedOutNames names;
  // The ways to read the cell: over its control inputs and outputs, and
  // over the signals they come from (AbsorbFsm). An FSM fsm_expand took is
  // read both ways and the candidates of both compete; one it could not
  // take is read over its signals where that works.
  struct Reading {
    View view;
    FsmMachine converted;
    ormelo::Machine machine;
    SyncReset reset;
    std::optional<Fewer> fewer;
    std::string prefix;
    std::string minimisedText;
  };
  std::vector<Reading> readings;
  std::string shape = stringf("%d states, %d inputs, %d outputs", GetSize(fsm.state_table),
                              fsm.num_inputs, fsm.num_outputs);
  {
    std::string why;
    std::optional<ormelo::yosys::AbsorbedFsm> a;
    if (!settings.codesOnly || !expanded) a = ormelo::yosys::AbsorbFsm(module, cell, fsm, why);
    names.Restore();
    const View cellView{cell->getPort(ID::CTRL_IN), cell->getPort(ID::CTRL_OUT), {}};
    FsmMachine own =
        MachineFromFsm(fsm, SignalNames(cellView.inputs), SignalNames(cellView.outputs));
    // Over many signals the compares may still be the cheaper inputs.
    const bool both = expanded || (a && a->asCubes && !settings.codesOnly && own.refusal.empty());
    if (both || !a) readings.push_back({cellView, std::move(own), {}, {}, {}, "", ""});
    if (a) {
      const char* how = both ? "also read" : "read";
      shape += stringf(" (%s as %d inputs, %d outputs, %d cells taken in)", how, GetSize(a->inputs),
                       GetSize(a->outputs), GetSize(a->cells));
      std::vector<std::string> taken;
      for (const RTLIL::IdString& name : a->cells) taken.push_back(name.str());
      readings.push_back({View{a->inputs, a->outputs, std::move(taken)},
                          std::move(a->converted),
                          {},
                          {},
                          {},
                          both ? "inputs " : "",
                          ""});
    } else if (!expanded) {
      shape += " (not read over its inputs: " + why + ")";
    }
  }
  if (!readings[0].converted.refusal.empty()) {
    const std::string& refusal = readings[0].converted.refusal;
    // Still the smaller of fsm_map's two.
    if (settings.figure == Figure::Literals) {
      log("%s: %s; mapped by Yosys: %s.\n", where.c_str(), shape.c_str(), refusal.c_str());
      leftToYosys.push_back(cell);
      return "";
    }
    std::string figures;
    std::string chosen;
    bool chosenUnexpanded = false;
    int64_t least = INT64_MAX;
    const auto consider = [&](const char* encoding, int64_t figure, bool before) {
      figures += stringf("%s%s %s %lld", figures.empty() ? "" : ", ", before ? "fsm" : "fsm_map",
                         encoding, static_cast<long long>(figure));
      if (chosen.empty() || figure < least) {
        least = figure;
        chosen = encoding;
        chosenUnexpanded = before;
      }
    };
    for (const char* encoding : kYosysEncodings)
      consider(encoding,
               MeasureYosysMapping(module, cell, encoding, settings.figure, unexpanded)
                   .value_or(INT64_MAX),
               false);
    if (unexpanded != nullptr)
      for (int k = 0; k < 2; ++k)
        consider(kYosysEncodings[k], unexpanded->figures[k].value_or(INT64_MAX), true);
    log("%s: %s; mapped by Yosys: %s; %s: %s; chose %s %s.\n", where.c_str(), shape.c_str(),
        refusal.c_str(), FigureName(settings.figure), figures.c_str(),
        chosenUnexpanded ? "fsm" : "fsm_map", chosen.c_str());
    if (chosenUnexpanded) return chosen;
    LetGo(unexpanded);
    MapByYosys(module, cell, chosen);
    return "";
  }
  const bool asyncReset = !cell->getPort(ID::ARST).is_fully_const();
  {
    const SigMap sigmap(module);
    const pool<RTLIL::SigBit> read = ReadBits(module, sigmap);
    for (Reading& r : readings) {
      // fsm_expand leaves outputs that nothing reads any more: they cost
      // nothing and are left open.
      r.machine = r.converted.machine;
      uint64_t used = 0;
      for (int k = 0; k < GetSize(r.view.outputs); ++k)
        if (read.count(sigmap(r.view.outputs[k])))
          used |= uint64_t{1} << r.converted.outputOf[static_cast<size_t>(k)];
      for (ormelo::Transition& t : r.machine.transitions) {
        t.outputCare &= used;
        t.outputValue &= used;
      }
      r.reset = asyncReset ? SyncReset{} : ormelo::yosys::FindSyncReset(r.machine);
      if (settings.minimiseStates)
        r.fewer = Minimise(r.machine, fsm, cell, r.reset,
                           settings.timeLimitSeconds / 4 / static_cast<double>(readings.size()),
                           settings.threads, r.minimisedText);
    }
  }

  std::vector<int32_t> sameState(fsm.state_table.size());
  for (size_t s = 0; s < sameState.size(); ++s) sameState[s] = static_cast<int32_t>(s);
  // Where a candidate's codes belong: a reading's machine or its minimised one.
  struct Source {
    const Reading* reading;
    bool minimised;
    const ormelo::Machine& Machine() const {
      return minimised ? reading->fewer->machine : reading->machine;
    }
    const SyncReset& Reset() const { return minimised ? reading->fewer->reset : reading->reset; }
    std::string Prefix() const { return reading->prefix + (minimised ? "min " : ""); }
  };
  std::vector<Source> sources;
  for (const Reading& r : readings) {
    sources.push_back({&r, false});
    if (r.fewer) sources.push_back({&r, true});
  }
  auto stateOfSource = [&](int32_t s) -> const std::vector<int32_t>& {
    return sources[static_cast<size_t>(s)].minimised
               ? sources[static_cast<size_t>(s)].reading->fewer->stateOf
               : sameState;
  };

  std::vector<Candidate> candidates;
  if (!settings.codes.empty()) {
    std::string why;
    if (const auto given = GivenCodes(fsm, settings, why))
      candidates.push_back({"given", *given, "-codes"});
    else
      log_warning("%s: %s.\n", where.c_str(), why.c_str());
  }
  if (settings.codesOnly && candidates.empty()) {
    log("%s: %s; mapped by Yosys: -codes-only, and no codes for it.\n", where.c_str(),
        shape.c_str());
    leftToYosys.push_back(cell);
    return "";
  }
  // The minimised machine's codes join the list: they win only by the
  // same figure as the others. Codes that need no search are measured
  // first, so that the searches know what measuring the rest will take.
  if (!settings.codesOnly) {
    const std::optional<Encoding> own = OwnCodes(fsm);
    for (int32_t s = 0; s < static_cast<int32_t>(sources.size()); ++s) {
      const Source& source = sources[static_cast<size_t>(s)];
      const ormelo::Machine& m = source.Machine();
      const std::string prefix = source.Prefix();
      if (own && !source.minimised) candidates.push_back({prefix + "own", *own, "", s});
      candidates.push_back({prefix + "binary", Counted(m, false), "", s});
      if (m.StateCount() <= 32) candidates.push_back({prefix + "one-hot", Counted(m, true), "", s});
    }
  }

  std::vector<Scored> scored;
  std::vector<std::pair<size_t, std::string>> figureTexts;  // by place in the list
  // Past the time limit the rest go unmeasured; the first (the design's
  // own codes, where they fit) and fsm_map's always count.
  int32_t unmeasured = 0;
  std::string yosysFigures;
  // A candidate is expected to take as long as the ones before it.
  Clock::duration spent{};
  int64_t built = 0;
  auto late = [&] {
    const Clock::duration expected = built > 0 ? spent / built : Clock::duration{};
    return !scored.empty() && Clock::now() + expected >= deadline;
  };
  const auto measureYosys = [&] {
    if (settings.figure == Figure::Literals || settings.codesOnly) return;
    for (const char* encoding : {"binary", "one-hot"}) {
      const int64_t figure =
          MeasureYosysMapping(module, cell, encoding, settings.figure, unexpanded)
              .value_or(INT64_MAX);
      const std::string name = std::string("fsm_map ") + encoding;
      yosysFigures += stringf(", %s %lld", name.c_str(), static_cast<long long>(figure));
      scored.push_back({Candidate{name, {}, encoding}, std::nullopt, figure, SIZE_MAX});
    }
    if (unexpanded == nullptr) return;
    for (int k = 0; k < 2; ++k) {
      const int64_t figure = unexpanded->figures[k].value_or(INT64_MAX);
      const std::string name = std::string("fsm ") + kYosysEncodings[k];
      yosysFigures += stringf(", %s %lld", name.c_str(), static_cast<long long>(figure));
      scored.push_back(
          {Candidate{name, {}, kYosysEncodings[k]}, std::nullopt, figure, SIZE_MAX, true});
    }
  };
  const auto measure = [&](size_t from) {
    for (size_t i = from; i < candidates.size(); ++i) {
      const Candidate& c = candidates[i];
      if (late()) {
        ++unmeasured;
        continue;
      }
      const Source& source = sources[static_cast<size_t>(c.source)];
      const Clock::time_point begun = Clock::now();
      std::optional<FsmLogic> logic;
      try {
        logic = ormelo::yosys::BuildLogic(source.Machine(), c.encoding, source.Reset());
      } catch (const std::exception& e) {
        log_warning("%s: the %s codes' logic failed its own check: %s\n", where.c_str(),
                    c.name.c_str(), e.what());
      }
      if (!logic) continue;
      int64_t figure = logic->cost.literals;
      if (settings.figure != Figure::Literals) {
        const std::optional<int64_t> mapped = Apart([&] {
          LetGo(unexpanded);
          Install(module, cell, fsm, source.reading->view, stateOfSource(c.source),
                  source.reading->converted.outputOf, *logic, asyncReset, false);
          return MeasureModule(module, settings.figure);
        });
        if (!mapped) {
          log_warning("%s: the synthesis of the %s codes' logic failed.\n", where.c_str(),
                      c.name.c_str());
          continue;
        }
        figure = *mapped;
      }
      spent += Clock::now() - begun;
      ++built;
      figureTexts.push_back({i, stringf("%s %lld%s", c.name.c_str(), static_cast<long long>(figure),
                                        c.note == kClimbCut ? " (cut short)" : "")});
      scored.push_back({c, std::move(*logic), figure, i});
      // Yosys's own mapping competes too, so that the pass never does worse
      // than fsm would on the figure.
      if (scored.size() == 1) measureYosys();
    }
  };
  const Clock::time_point measured = Clock::now();
  measure(0);
  // Ormelo's searches take what is left, less what measuring their codes
  // will take by the time each candidate has taken so far, in equal shares.
  // They search the machines of one reading: the one whose codes so far
  // came out smallest, the first on a tie.
  const size_t searched = candidates.size();
  int32_t widest = 0;
  if (!settings.codesOnly) {
    const Reading* chosen = &readings[0];
    int64_t least = INT64_MAX;
    for (const Reading& r : readings)
      for (const Scored& sc : scored)
        if (sc.index != SIZE_MAX &&
            sources[static_cast<size_t>(sc.candidate.source)].reading == &r && sc.figure < least) {
          least = sc.figure;
          chosen = &r;
        }
    std::vector<int32_t> searching;
    for (int32_t s = 0; s < static_cast<int32_t>(sources.size()); ++s)
      if (sources[static_cast<size_t>(s)].reading == chosen) searching.push_back(s);
    const auto each =
        (Clock::now() - measured) / static_cast<int64_t>(std::max<size_t>(1, scored.size()));
    const Clock::time_point searchEnd =
        deadline - each * static_cast<int64_t>(3 * searching.size());
    for (size_t k = 0; k < searching.size(); ++k) {
      const int32_t s = searching[k];
      const Clock::time_point now = Clock::now();
      const Clock::time_point end =
          now >= searchEnd ? now
                           : now + (searchEnd - now) / static_cast<int64_t>(searching.size() - k);
      try {
        for (Candidate& c :
             OrmeloCodes(sources[static_cast<size_t>(s)].Machine(), settings, end, widest)) {
          c.name = sources[static_cast<size_t>(s)].Prefix() + c.name;
          c.source = s;
          candidates.push_back(std::move(c));
        }
      } catch (const std::exception& e) {
        log_warning("%s: Ormelo's search failed its own check: %s\n", where.c_str(), e.what());
      }
    }
  }
  measure(searched);
  if (scored.empty()) measureYosys();
  // The log and the ties keep the list's order: given, then per machine
  // (the one read, its minimised one, then the same over the signals) own,
  // binary, one-hot and Ormelo's.
  const auto place = [&](size_t i) {
    return std::make_tuple(candidates[i].source, i >= searched, i);
  };
  std::stable_sort(figureTexts.begin(), figureTexts.end(),
                   [&](const auto& a, const auto& b) { return place(a.first) < place(b.first); });
  std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
    if (a.index == SIZE_MAX || b.index == SIZE_MAX)
      return a.index != SIZE_MAX && b.index == SIZE_MAX;
    return place(a.index) < place(b.index);
  });
  std::string figures;
  for (const auto& [i, text] : figureTexts) figures += (figures.empty() ? "" : ", ") + text;
  figures += figures.empty() && !yosysFigures.empty() ? yosysFigures.substr(2) : yosysFigures;
  if (unmeasured > 0) figures += stringf("; %d not measured: time limit", unmeasured);
  const std::string& minimisedText = readings[0].minimisedText;
  if (scored.empty()) {
    log("%s: %s%s; mapped by Yosys: no codes fit the logic builder.\n", where.c_str(),
        shape.c_str(), minimisedText.c_str());
    leftToYosys.push_back(cell);
    return "";
  }
  // The figure, then literals; on a tie the earlier candidate, the design's
  // own codes first.
  const Scored* best = &scored[0];
  for (const Scored& s : scored)
    if (s.figure < best->figure || (s.figure == best->figure && s.Literals() < best->Literals()))
      best = &s;
  std::string distinct;
  if (readings[0].machine.outputCount != fsm.num_outputs)
    distinct = stringf(" (%d distinct)", readings[0].machine.outputCount);
  // The minimisation of the reading the winner came from.
  distinct += best->logic
                  ? sources[static_cast<size_t>(best->candidate.source)].reading->minimisedText
                  : minimisedText;
  // The threads the climb used, to show that -j reaches them.
  const std::string climbed =
      widest == 0 ? "" : stringf("; climbed on %d thread%s", widest, widest == 1 ? "" : "s");
  if (!best->logic) {
    log("%s: %s%s; %s: %s; chose %s%s.\n", where.c_str(), shape.c_str(), distinct.c_str(),
        FigureName(settings.figure), figures.c_str(), best->candidate.name.c_str(),
        climbed.c_str());
    if (best->unexpanded) return best->candidate.note;
    LetGo(unexpanded);
    MapByYosys(module, cell, best->candidate.note);
    return "";
  }

  const Source& source = sources[static_cast<size_t>(best->candidate.source)];
  const Encoding& e = best->logic->encoding;
  const std::vector<int32_t>& stateOf = stateOfSource(best->candidate.source);
  // States the reset cannot reach have no code.
  std::string codes;
  for (size_t s = 0; s < fsm.state_table.size(); ++s) {
    if (stateOf[s] == kNoState) continue;
    codes += codes.empty() ? "" : " ";
    codes += fsm.state_table[s].as_string();
    codes += "->";
    codes += CodeText(e.codes[static_cast<size_t>(stateOf[s])], e.bits);
  }
  const SyncReset& reset = best->logic->reset;
  std::string resetText;
  if (reset.input >= 0)
    resetText = stringf("; synchronous reset %s%s", reset.level ? "" : "!",
                        log_signal(source.reading->view.inputs[reset.input]));
  std::string note = best->candidate.note.empty() ? "" : " (" + best->candidate.note + ")";
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  log("%s: %s%s; %s: %s; chose %s%s; codes %s; %d literals%s%s; %.1f s.\n", where.c_str(),
      shape.c_str(), distinct.c_str(), FigureName(settings.figure), figures.c_str(),
      best->candidate.name.c_str(), note.c_str(), codes.c_str(), best->logic->cost.literals,
      resetText.c_str(), climbed.c_str(), seconds);

  LetGo(unexpanded);
  Install(module, cell, fsm, source.reading->view, stateOf, source.reading->converted.outputOf,
          *best->logic, asyncReset, true);
  return "";
}

// Which state goes to which, by their codes.
std::set<std::pair<std::string, std::string>> Edges(RTLIL::Cell* cell) {
  FsmData fsm;
  fsm.copy_from_cell(cell);
  std::set<std::pair<std::string, std::string>> edges;
  for (const auto& tr : fsm.transition_table)
    if (tr.state_in >= 0 && tr.state_out >= 0)
      edges.emplace(fsm.state_table[tr.state_in].as_string(),
                    fsm.state_table[tr.state_out].as_string());
  return edges;
}

// fsm_expand multiplies an FSM's table by 2^k for every cell of k input bits
// it merges, and takes any narrow mux whatever its select width: on
// table-like designs the table grows past any memory. So it sees only the
// cells of few input bits, and no FSM that already has many inputs. And
// its fsm_opt drops rows whose merged outputs are x, which loses
// transitions of the source: each FSM is expanded in a copy of the process
// first,
// and left unexpanded if a transition between two states went missing.
RTLIL::Selection ExpandSelection(RTLIL::Design* design) {
  RTLIL::Selection selection(false);
  for (auto module : design->selected_modules()) {
    const SigMap sigmap(module);
    std::vector<RTLIL::Cell*> fsms;
    for (auto cell : module->selected_cells()) {
      if (cell->type == ID($fsm)) {
        if (cell->getParam(ID::CTRL_IN_WIDTH).as_int() <= kMaxExpandInputs) fsms.push_back(cell);
        continue;
      }
      pool<RTLIL::SigBit> inputs;
      for (const auto& [port, sig] : cell->connections())
        if (!cell->output(port))
          for (const RTLIL::SigBit& bit : sigmap(sig))
            if (bit.wire != nullptr) inputs.insert(bit);
      if (GetSize(inputs) <= kMaxMergedInputs)
        selection.selected_members[module->name].insert(cell->name);
    }
    for (RTLIL::Cell* fsm : fsms) {
      const std::set<std::pair<std::string, std::string>> edges = Edges(fsm);
      const RTLIL::IdString name = fsm->name;
      const std::optional<int64_t> keeps = Apart([&] {
        RTLIL::Selection trial(false);
        trial.selected_members[module->name] = selection.selected_members[module->name];
        trial.selected_members[module->name].insert(name);
        Pass::call_on_selection(design, trial, "tee -q fsm_expand");
        Pass::call_on_module(design, module, "tee -q opt_clean");
        Pass::call_on_module(design, module, "tee -q fsm_opt");
        RTLIL::Cell* expanded = module->cell(name);
        return int64_t{expanded != nullptr && Edges(expanded) == edges};
      });
      if (keeps.value_or(0) == 1)
        selection.selected_members[module->name].insert(fsm->name);
      else
        log("FSM %s.%s: not expanded: fsm_expand would lose some of its transitions.\n",
            log_id(module), log_id(fsm));
    }
  }
  return selection;
}

struct OrmeloFsmPass : public Pass {
  OrmeloFsmPass() : Pass("ormelo_fsm", "extract FSMs and build their logic with Ormelo's codes") {}

  void help() override {
    //   |---v---|---v---|---v---|---v---|---v---|---v---|---v---|---v---|---v---|---v---|
    log("\n");
    log("    ormelo_fsm [options] [selection]\n");
    log("\n");
    log("This pass takes the place of the fsm pass. It finds, extracts and optimises\n");
    log("the FSMs as fsm -expand does:\n");
    log("\n");
    log("    fsm_detect; fsm_extract; fsm_opt; opt_clean; fsm_opt\n");
    log("    fsm_expand; opt_clean; fsm_opt\n");
    log("\n");
    log("and then, in place of fsm_recode and fsm_map, builds each FSM's state\n");
    log("register and its next-state and output logic itself, as minimised sums of\n");
    log("products. Codes no state has, inputs the design leaves open and outputs it\n");
    log("leaves undefined (x) are don't-cares of that logic. Use it as\n");
    log("\n");
    log("    proc; opt -nodffe -nosdff; ormelo_fsm; synth -lut 6\n");
    log("\n");
    log("For each FSM the logic is built under several codes: the design's own (bits\n");
    log("that no two states differ in left out), binary and one-hot (as fsm_recode\n");
    log("numbers them: the reset state first), Ormelo's of fewest literals (the\n");
    log("proven optimum up to eight states, else a fixed climb from binary codes)\n");
    log("and, up to 16 states, the climb with one code bit more. An FSM that\n");
    log("fsm_expand took is also read over the signals its control inputs come\n");
    log("from (below), and the same codes under that reading compete as 'inputs\n");
    log("own', 'inputs binary' and so on; Ormelo's searches run on the reading\n");
    log("whose codes without a search came out smallest. fsm_map's own\n");
    log("logic under binary and one-hot codes competes too, and where fsm_expand\n");
    log("took a module's one FSM, fsm's mapping of it unexpanded ('fsm binary',\n");
    log("'fsm one-hot'): should that win, the module is put back as it was and\n");
    log("mapped so. Each candidate is installed in the module in a copy of the\n");
    log("process (fork) and run through synth there, and the one with the least\n");
    log("of the figure -cost names wins; on a tie the fewer literals, then the\n");
    log("earlier in the list above. The copies leave the names Yosys hands out as\n");
    log("they were, so a single module's figure is what the same synth gives after\n");
    log("the pass, and fsm_map's netlist is the one fsm gives. So nothing is\n");
    log("installed that maps larger than the design's own codes, or than fsm\n");
    log("-encoding binary or one-hot would.\n");
    log("\n");
    log("One line is logged per FSM: its states, control inputs and outputs, each\n");
    log("candidate's figure, the winner, every state's code in the design and the\n");
    log("new one, the literals of the installed logic, a synchronous reset if the\n");
    log("register took one, the most threads the climb ran at once, and the time.\n");
    log("\n");
    log("The register gets fsm_encoding \"none\", so that the fsm pass inside synth\n");
    log("leaves it alone. An asynchronous reset stays one; an input that sends every\n");
    log("state to one state becomes the register's synchronous reset; an initial\n");
    log("value on the state register is carried over in the new codes.\n");
    log("\n");
    log("Where rows of the transition table overlap and disagree (fsm_extract\n");
    log("widens rows over the exclusive selects of one $pmux), the logic does not\n");
    log("care. An FSM of more than 20 control inputs, or one whose expansion (in\n");
    log("a copy of the process) loses a transition, is not expanded: its control\n");
    log("inputs (the compares of a case statement) are evaluated over the signals\n");
    log("they come from instead, up to 32 of them (past 16 as sums of cubes), and\n");
    log("the cells that only combine its outputs with such signals are taken into\n");
    log("its logic; the log line says 'read as N inputs' (read as cubes, an FSM of\n");
    log("at most 32 control inputs is also read over them, and both compete). One\n");
    log("whose fsm_encoding asks for something other than 'auto', or one beyond\n");
    log("what Ormelo takes (more than 32 control inputs that cannot be read so, 64\n");
    log("distinct control outputs or 256 states), is mapped by fsm_recode and\n");
    log("fsm_map as fsm would, and the log says why.\n");
    log("\n");
    log("The same design gives the same netlist on every run and any -j, unless the\n");
    log("time limit cuts a search short or leaves a candidate unmeasured (the log\n");
    log("line says so: a cut climb's figure is marked '(cut short)').\n");
    log("\n");
    log("    -cost literals|and|lut4|lut6\n");
    log("        the figure that chooses the codes: the literals of the covers, the\n");
    log("        AND nodes of 'synth; abc -g AND', or the LUTs of 'synth -lut 4' or\n");
    log("        'synth -lut 6' (default: lut6).\n");
    log("\n");
    log("    -time-limit <seconds>\n");
    log("        the most one FSM may take (default: 20). The searches stop at half\n");
    log("        of it; candidates not measured by the end are left out (the log\n");
    log("        line counts them), the first, fsm_map's and fsm's always measured.\n");
    log("\n");
    log("    -j <threads>\n");
    log("        threads of Ormelo's search (default: 0, every core).\n");
    log("\n");
    log("    -codes <file>\n");
    log("        codes of your own, one more candidate named 'given': a line\n");
    log("        'STATE BITS' per state, STATE its code in the design and BITS its\n");
    log("        new code, both written with the highest bit first as the log\n");
    log("        line prints them (for localparam S = 3'd5, STATE is 101); every new\n");
    log("        code has the same width, up to 32 bits. # starts a comment. Lines\n");
    log("        for states the FSM does not have are ignored (fsm_opt may have\n");
    log("        merged or dropped them); an FSM whose states are not all there,\n");
    log("        or that would get one code twice, goes without them and the log\n");
    log("        warns.\n");
    log("\n");
    log("    -codes-only\n");
    log("        build each FSM under the -codes codes alone, whatever they cost\n");
    log("        (to compare codes found elsewhere by the same logic builder); an\n");
    log("        FSM they do not fit is mapped by Yosys.\n");
    log("\n");
    log("    -minimise-states\n");
    log("        also merge the states no input sequence from the reset state (else\n");
    log("        from the initial value's) can tell apart, into a machine of as few\n");
    log("        states as there can be, checked against the FSM before use. Its\n");
    log("        binary, one-hot and Ormelo's codes join the candidates as 'min ...'\n");
    log("        and win only by the same figure, so the pass never installs more\n");
    log("        than without the option. The log line says the states before and\n");
    log("        after, and whether no machine can have fewer. The search takes at\n");
    log("        most a quarter of -time-limit.\n");
    log("\n");
  }

  void execute(std::vector<std::string> args, RTLIL::Design* design) override {
    log_header(design, "Executing ORMELO_FSM pass (FSMs with Ormelo's logic).\n");
    log_push();
    Settings settings;
    size_t argidx;
    for (argidx = 1; argidx < args.size(); argidx++) {
      const std::string& arg = args[argidx];
      const bool hasValue = argidx + 1 < args.size();
      if (arg == "-time-limit" && hasValue) {
        const std::string& value = args[++argidx];
        char* end = nullptr;
        settings.timeLimitSeconds = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(settings.timeLimitSeconds > 0))
          cmd_error(args, argidx, "expected a positive number of seconds");
        continue;
      }
      if (arg == "-j" && hasValue) {
        const std::string& value = args[++argidx];
        char* end = nullptr;
        const long threads = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || threads < 0 || threads > 1024)
          cmd_error(args, argidx, "expected a thread count, 0 for every core");
        settings.threads = static_cast<int32_t>(threads);
        continue;
      }
      if (arg == "-codes" && hasValue) {
        settings.codesFile = args[++argidx];
        const std::string wrong = ReadCodes(settings.codesFile, settings.codes);
        if (!wrong.empty()) cmd_error(args, argidx, wrong);
        continue;
      }
      if (arg == "-codes-only") {
        settings.codesOnly = true;
        continue;
      }
      if (arg == "-minimise-states") {
        settings.minimiseStates = true;
        continue;
      }
      if (arg == "-cost" && hasValue) {
        const std::string& value = args[++argidx];
        if (value == "literals")
          settings.figure = Figure::Literals;
        else if (value == "and")
          settings.figure = Figure::AndNodes;
        else if (value == "lut4")
          settings.figure = Figure::Lut4;
        else if (value == "lut6")
          settings.figure = Figure::Lut6;
        else
          cmd_error(args, argidx, "expected literals, and, lut4 or lut6");
        continue;
      }
      break;
    }
    extra_args(args, argidx, design);
    if (settings.codesOnly && settings.codes.empty())
      log_cmd_error("-codes-only needs -codes FILE.\n");

    Pass::call(design, "fsm_detect");
    Pass::call(design, "fsm_extract");
    Pass::call(design, "fsm_opt");
    Pass::call(design, "opt_clean");
    Pass::call(design, "fsm_opt");
    // Names as strings: a selection holds its cells' names, and those that
    // synth removes would keep their slots in every scratch run.
    std::set<std::pair<std::string, std::string>> expanded;
    bool anyFsm = false;
    for (const auto& [module, cells] : ExpandSelection(design).selected_members)
      for (const RTLIL::IdString& name : cells) {
        expanded.emplace(module.str(), name.str());
        const RTLIL::Cell* cell = design->module(module)->cell(name);
        anyFsm = anyFsm || (cell != nullptr && cell->type == ID($fsm));
      }
    // A module's one FSM that fsm_expand takes is mapped by Yosys first as
    // fsm would, unexpanded; that competes and can be put back.
    dict<RTLIL::IdString, Unexpanded> unexpanded;
    if (anyFsm && settings.figure != Figure::Literals && !settings.codesOnly)
      for (auto module : design->selected_modules()) {
        std::vector<RTLIL::Cell*> fsms;
        for (auto cell : module->cells())
          if (cell->type == ID($fsm)) fsms.push_back(cell);
        if (fsms.size() != 1 || !expanded.count({module->name.str(), fsms[0]->name.str()}) ||
            !module->memories.empty() || !module->processes.empty())
          continue;
        Unexpanded& u = unexpanded[module->name];
        for (int k = 0; k < 2; ++k)
          u.figures[k] =
              MeasureYosysMapping(module, fsms[0], kYosysEncodings[k], settings.figure, nullptr);
        u.before.reset(module->clone());
      }
    const HandedOutNames beforeExpansion;
    // With no FSM to expand, the steps are fsm's own up to fsm_recode.
    if (anyFsm) {
      {
        RTLIL::Selection expand(false);
        for (const auto& [module, name] : expanded)
          expand.selected_members[RTLIL::IdString(module)].insert(RTLIL::IdString(name));
        Pass::call_on_selection(design, expand, "fsm_expand");
      }
      Pass::call(design, "opt_clean");
      Pass::call(design, "fsm_opt");
    }

    std::vector<RTLIL::Cell*> leftToYosys;
    for (auto module : design->selected_modules()) {
      std::vector<RTLIL::Cell*> cells;
      for (auto cell : module->selected_cells())
        if (cell->type == ID($fsm)) cells.push_back(cell);
      Unexpanded* u = unexpanded.count(module->name) ? &unexpanded.at(module->name) : nullptr;
      for (auto cell : cells) {
        const std::string name = cell->name.str();
        const std::string encoding =
            Map(module, cell, settings, expanded.count({module->name.str(), name}) != 0, u,
                leftToYosys);
        if (encoding.empty()) continue;
        // The module as fsm would have had it, then the names it would hand
        // out (putting back frees the expansion's).
        PutBack(module, *u);
        LetGo(u);
        beforeExpansion.Restore();
        if (RTLIL::Cell* fsm = module->cell(RTLIL::IdString(name)))
          MapByYosys(module, fsm, encoding);
      }
    }
    for (auto& [name, u] : unexpanded) LetGo(&u);
    if (!leftToYosys.empty()) {
      Pass::call(design, "fsm_recode");
      Pass::call(design, "fsm_map");
    }
    log_pop();
  }
} OrmeloFsmPass;

PRIVATE_NAMESPACE_END
