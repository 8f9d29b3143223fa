// A KISS2 file's text through its reader, with ormelo-solve's limits and
// the model's, the search on the machine it gives, and the exports of the
// first solution found, and a little of the state minimiser on the
// model's machine. The KISS2 export must
// read back as the same machine with the same codes, and every output
// equation must give the cared output values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "io/blif_writer.h"
#include "io/encode.h"
#include "io/equation_text.h"
#include "io/identifiers.h"
#include "io/kiss2_reader.h"
#include "io/kiss2_writer.h"
#include "io/verilog_writer.h"
#include "search/search.h"
#include "search/search_state.h"
#include "states/state_minimisation.h"

namespace {

using ormelo::fuzz::Fail;

// Three quoted names cut short (a conflict names the state and both next
// states), the file name and two line numbers.
constexpr size_t kLongestMessage = 320;

// Holds the reader's default limits to what the rest of the run builds on: at most 8 states, one
// input, at most 16 outputs, every index in range. Nested loops over states and lines are
// affordable because the machine is this small.
void CheckMachine(const ormelo::Kiss2File& k) {
  const ormelo::Machine& m = k.machine;
  const int32_t n = m.StateCount();
  // Zero states pass here; the loops below then have nothing to visit, and the reset state can be
  // nothing but kNoState.
  if (n > 8) Fail("state count out of range", std::to_string(n));
  if (k.codes.size() != static_cast<size_t>(n)) Fail("not one code per state");
  for (int32_t a = 0; a < n; ++a) {
    if (m.stateNames[static_cast<size_t>(a)].empty()) Fail("a state without a name");
    for (int32_t b = 0; b < a; ++b) {
      if (m.stateNames[static_cast<size_t>(a)] == m.stateNames[static_cast<size_t>(b)])
        Fail("two states of one name", m.stateNames[static_cast<size_t>(a)]);
    }
  }
  if (m.resetState < ormelo::kNoState || m.resetState >= n) Fail("reset state out of range");
  if (m.inputCount != 1) Fail("not one input");
  if (m.outputCount < 0 || m.outputCount > 16) Fail("output count out of range");
  // One bit per output, so 3 outputs give 7. The range test above comes first because a negative
  // count would make the shift undefined.
  const uint64_t outputs = (uint64_t{1} << m.outputCount) - 1;
  for (const ormelo::Transition& t : m.transitions) {
    // A line must start from a real state, while its next state may be kNoState, meaning the line
    // leaves it open.
    if (t.from < 0 || t.from >= n || t.to < ormelo::kNoState || t.to >= n)
      Fail("a state out of range");
    // Bits outside care must be 0 in value, so each cube has one spelling. With one input that
    // leaves three: care 0, or care 1 with value 0 or 1.
    if ((t.input.value & ~t.input.care) != 0 || t.input.care > 1)
      Fail("an input cube out of range");
    if (t.outputCare & ~outputs) Fail("a cared output beyond the output count");
    if (t.outputValue & ~t.outputCare) Fail("an output value that is not cared for");
    // Lines that overlap agree.
    for (const ormelo::Transition& o : m.transitions) {
      // Each pair is met twice and a line also meets itself; both are harmless, since the tests
      // are symmetric and a line agrees with itself.
      if (o.from != t.from || !o.input.Overlaps(t.input)) continue;
      // An open next state agrees with any other, so two lines clash here when both name a state
      // and the states differ.
      if (o.to != ormelo::kNoState && t.to != ormelo::kNoState && o.to != t.to)
        Fail("overlapping lines disagree");
      // XOR marks the outputs that differ, and the two masks keep those both lines care for.
      // Values 01 and 11 with cares 01 and 11 differ in bit 1, which the first line leaves open,
      // so they agree.
      if ((o.outputValue ^ t.outputValue) & o.outputCare & t.outputCare)
        Fail("overlapping outputs disagree");
    }
  }
}

// Evaluates the printed equations, not the covers behind them, at each state's code and both input
// values. Codes that no state uses are not tried.
void CheckOutputs(const ormelo::Machine& m, const ormelo::EncodingResult& e) {
  if (e.outputs.size() != static_cast<size_t>(m.outputCount)) Fail("not one equation per output");
  const std::vector<std::string> texts = ormelo::OutputTexts(m, e);
  for (int32_t k = 0; k < m.outputCount; ++k) {
    const std::string& text = texts[static_cast<size_t>(k)];
    const std::string prefix = "Z" + std::to_string(k + 1) + " = ";
    if (text.compare(0, prefix.size(), prefix) != 0)
      Fail("output equation without its prefix", text);
    for (uint32_t u = 0; u < 2; ++u) {
      for (int32_t s = 0; s < m.StateCount(); ++s) {
        const ormelo::Response r = ormelo::ResponseAt(m, s, u);
        // An output the machine leaves open at this point may take either value.
        if (!((r.outputCare >> k) & 1)) continue;
        const auto code = static_cast<int32_t>(e.encoding.codes[static_cast<size_t>(s)]);
        // The order u, x1, x2, x3 is the one EvaluateSum expects.
        const int in[4] = {static_cast<int>(u), ormelo::CodeBit(code, 1), ormelo::CodeBit(code, 2),
                           ormelo::CodeBit(code, 3)};
        const std::optional<bool> value =
            ormelo::fuzz::EvaluateSum(std::string_view(text).substr(prefix.size()), in);
        if (!value) Fail("output equation is not a sum of products", text);
        if (*value != (((r.outputValue >> k) & 1) != 0))
          Fail("output equation gives a wrong value", text);
      }
    }
  }
}

void CheckPrintable(const std::string& text, const char* what) {
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, the second catches them. A tab or carriage return fails too, as the line feed is
    // the one control character let through.
    if ((ch < 0x20 && ch != '\n') || ch >= 0x7F) Fail(what, text.substr(0, 200));
  }
}

// One localparam a state, each a legal identifier of its own.
void CheckVerilogStateNames(const std::string& text, int32_t nstates) {
  static constexpr std::string_view kParam = "  localparam [2:0] ";
  std::vector<std::string_view> names;
  // Finds names by the writer's exact layout, so a change to the spacing or the [2:0] width there
  // must be made in kParam too; otherwise the count at the end fails. The views in names point
  // into text, which outlives them.
  for (size_t pos = text.find(kParam); pos != std::string::npos; pos = text.find(kParam, pos)) {
    pos += kParam.size();
    const std::string_view name = std::string_view(text).substr(pos, text.find(' ', pos) - pos);
    const bool legal = !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
                       name.find_first_not_of(
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                           "0123456789_") == std::string_view::npos;
    if (!legal) Fail("a Verilog state name that is not an identifier", name);
    for (const std::string_view seen : names) {
      if (seen == name) Fail("two Verilog states of one name", name);
    }
    names.push_back(name);
  }
  if (names.size() != static_cast<size_t>(nstates)) Fail("not one Verilog localparam a state");
}

// One port an input and an output, each a legal identifier of its own.
void CheckPortNames(const ormelo::Machine& m) {
  const std::vector<std::string> ports =
      ormelo::PortNames(m.inputNames, m.inputCount, m.outputNames, m.outputCount, 3);
  // Checking the count first means a dropped port is caught even when the remaining names are
  // legal and distinct.
  if (ports.size() != static_cast<size_t>(m.inputCount + m.outputCount))
    Fail("not one port an input and an output");
  for (size_t i = 0; i < ports.size(); ++i) {
    const std::string& name = ports[i];
    const bool legal = !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
                       name.find_first_not_of(
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                           "0123456789_") == std::string::npos;
    if (!legal) Fail("a port name that is not an identifier", name);
    for (size_t j = 0; j < i; ++j) {
      if (ports[j] == name) Fail("two ports of one name", name);
    }
  }
}

// Writes the machine, reads it back under the default limits and compares behaviour at every state
// and input value instead of line by line, so the export may split or order its lines differently.
void CheckKiss2RoundTrip(const ormelo::Machine& a, const ormelo::EncodingResult& e) {
  const std::string text = ormelo::ExportKiss2(a, e);
  ormelo::Kiss2File back;
  try {
    back = ormelo::ReadKiss2(text, "export.kiss2");
  } catch (const ormelo::Kiss2Error& error) {
    Fail("the KISS2 export does not read back", error.what());
  }
  const ormelo::Machine& b = back.machine;
  // Equal state counts are needed before the loop below, which uses one index for both machines.
  // Of the names just their number is compared, not their spelling.
  if (b.StateCount() != a.StateCount() || b.outputCount != a.outputCount ||
      b.resetState != a.resetState || b.stateNames.size() != a.stateNames.size())
    Fail("the KISS2 export reads back as another machine", text);
  for (int32_t s = 0; s < a.StateCount(); ++s) {
    for (uint32_t u = 0; u < 2; ++u) {
      if (!(ormelo::ResponseAt(a, s, u) == ormelo::ResponseAt(b, s, u)))
        Fail("the KISS2 export reads back as another machine", text);
    }
    // The reader hands codes back as text, so the numeric code is turned into text before
    // comparing.
    if (back.codes[static_cast<size_t>(s)] !=
        ormelo::CodeText(static_cast<int32_t>(e.encoding.codes[static_cast<size_t>(s)])))
      Fail("the KISS2 export reads back with other codes", text);
  }
}

}  // namespace

// The same text read with the model's limits: a machine of any shape whose
// every transition is in range, or one short error line; and whatever
// ormelo-solve's limits accept, these accept as the same machine.
void CheckModelReading(std::string_view content, const ormelo::Kiss2File* solve) {
  ormelo::Kiss2File k;
  try {
    k = ormelo::ReadKiss2(content, "fuzz.kiss2", ormelo::kKiss2ModelLimits);
  } catch (const ormelo::Kiss2Error& error) {
    // A non-null solve means the tighter limits already took this text, so a refusal here is a
    // failure and not an ordinary input error.
    if (solve) Fail("the model's limits refuse what ormelo-solve's accept", error.what());
    ormelo::fuzz::CheckErrorLine(error.what(), "fuzz.kiss2", kLongestMessage);
    return;
  }
  const ormelo::Machine& m = k.machine;
  // Shifting a 32-bit one by 32 is undefined, so 32 inputs get their full mask separately; 3
  // inputs give 7.
  const uint32_t inputs = m.inputCount == 32 ? UINT32_MAX : (1u << m.inputCount) - 1;
  for (const ormelo::Transition& t : m.transitions) {
    if (t.from < 0 || t.from >= m.StateCount() || t.to < ormelo::kNoState || t.to >= m.StateCount())
      Fail("a model transition's state out of range");
    if ((t.input.care & ~inputs) || (t.input.value & ~t.input.care))
      Fail("a model input cube out of range");
  }
  // A little of the minimiser on any machine: what it gives must pass the
  // walk it is checked by (it throws otherwise).
  if (m.StateCount() > 0) {
    // Small settings keep the minimiser's share of each input short, so most of the time is left
    // for reading and searching.
    ormelo::StateMinimisationOptions minimise;
    minimise.workBudget = 200'000;
    minimise.alternatives = 2;
    minimise.largerUpTo = 8;
    try {
      const std::optional<ormelo::StateMinimisation> r = ormelo::MinimiseStates(m, minimise);
      // No result counts as a failure too. The order that must hold is lowerBound <= statesAfter
      // <= reachable.
      if (!r || r->statesAfter > r->reachable || r->lowerBound > r->statesAfter)
        Fail("a state minimisation out of range");
    } catch (const std::logic_error& error) {
      Fail("a minimised machine fails its check", error.what());
    }
  }
  if (solve) {
    const ormelo::Machine& s = solve->machine;
    // Names, reset state and output count come first; the loop then compares behaviour for input 0
    // and 1, which is enough because CheckMachine has already required a single input of solve.
    if (s.stateNames != m.stateNames || s.resetState != m.resetState ||
        s.outputCount != m.outputCount)
      Fail("the two limits read two machines");
    for (int32_t state = 0; state < s.StateCount(); ++state)
      for (uint32_t u = 0; u < 2; ++u) {
        if (!(ormelo::ResponseAt(s, state, u) == ormelo::ResponseAt(m, state, u)))
          Fail("the two limits read two machines");
      }
  }
}

// Text the default limits refuse still goes through the model's limits, with a null pointer as
// there is no machine to compare. Accepted text is checked as a machine before the search and
// exports use it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  ormelo::Kiss2File k;
  try {
    k = ormelo::ReadKiss2(content, "fuzz.kiss2");
  } catch (const ormelo::Kiss2Error& error) {
    ormelo::fuzz::CheckErrorLine(error.what(), "fuzz.kiss2", kLongestMessage);
    CheckModelReading(content, nullptr);
    return 0;
  }
  CheckMachine(k);
  CheckModelReading(content, &k);

  // This workspace is reused from one input to the next, so state left over from an earlier search
  // is exercised as well.
  ormelo::SearchState& ws = ormelo::fuzz::TracedWorkspace();
  ormelo::fuzz::CountingSink trace;
  ormelo::SearchHost host;
  std::string message;
  const ormelo::StartOutcome outcome =
      ormelo::StartSearchMachine(ws, k.machine, trace, host, message);
  ormelo::fuzz::CheckStart(ws, outcome, message);
  // Without a solution there is no index 0 to encode, and EncodeSolution would throw
  // std::out_of_range.
  if (outcome != ormelo::StartOutcome::Searched || ws.SolutionCount == 0) return 0;

  const ormelo::Machine& m = k.machine;
  const ormelo::EncodingResult e = ormelo::EncodeSolution(m, ws, 0);
  CheckOutputs(m, e);
  CheckPortNames(m);
  CheckKiss2RoundTrip(m, e);
  CheckPrintable(ormelo::ExportBlif(m, e, "fuzz"), "the BLIF export is not printable ASCII");
  const std::string verilog = ormelo::ExportVerilog(m, e, "fuzz");
  CheckPrintable(verilog, "the Verilog export is not printable ASCII");
  CheckVerilogStateNames(verilog, m.StateCount());
  return 0;
}
