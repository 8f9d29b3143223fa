// A KISS2 file's text through its reader, the search on the machine it
// gives, and the exports of the first solution found. The KISS2 export must
// read back as the same machine with the same codes, and every output
// equation must give the cared output values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "io/export.h"
#include "io/kiss2_reader.h"
#include "optimum/optimum.h"
#include "search/search.h"
#include "search/search_state.h"

namespace {

using ormelo::fuzz::Fail;

// Three quoted names cut short (a conflict names the state and both next
// states), the file name and two line numbers.
constexpr size_t kLongestMessage = 320;

void CheckMachine(const ormelo::Kiss2Machine& k) {
  const ormelo::Machine& m = k.machine;
  const int32_t n = m.nstates;
  if (n < 0 || n > ormelo::kMaxMachineStates) Fail("state count out of range", std::to_string(n));
  if (k.stateNames.size() != static_cast<size_t>(n) || k.codes.size() != static_cast<size_t>(n))
    Fail("not one name and one code per state");
  for (int32_t a = 0; a < n; ++a) {
    if (k.stateNames[static_cast<size_t>(a)].empty()) Fail("a state without a name");
    for (int32_t b = 0; b < a; ++b) {
      if (k.stateNames[static_cast<size_t>(a)] == k.stateNames[static_cast<size_t>(b)])
        Fail("two states of one name", k.stateNames[static_cast<size_t>(a)]);
    }
  }
  if (k.resetState < 0 || k.resetState > n) Fail("reset state out of range");
  if (m.outputCount < 0 || m.outputCount > ormelo::kMaxOutputs) Fail("output count out of range");
  const uint32_t outputs = (1u << m.outputCount) - 1;
  for (int u = 0; u < 2; ++u) {
    if (k.table[u][0] != 0) Fail("slot 0 of the table is used");
    for (int32_t s = 1; s <= 9; ++s) {
      const int32_t next = k.table[u][s];
      if (s > n ? next != 0 : next < 0 || next > n) Fail("next state out of range");
      if (s <= n && next != m.next[u][s - 1]) Fail("table and machine disagree");
    }
    for (int32_t s = 0; s < n; ++s) {
      if (m.outputCare[u][s] & ~outputs) Fail("a cared output beyond the output count");
      if (m.outputValue[u][s] & ~m.outputCare[u][s]) Fail("an output value that is not cared for");
    }
  }
}

void CheckOutputs(const ormelo::EncodedMachine& e) {
  const ormelo::Machine& m = e.machine;
  if (e.outputs.size() != static_cast<size_t>(m.outputCount)) Fail("not one equation per output");
  for (int32_t k = 0; k < m.outputCount; ++k) {
    const std::string& text = e.outputs[static_cast<size_t>(k)];
    const std::string prefix = "Z" + std::to_string(k + 1) + " = ";
    if (text.compare(0, prefix.size(), prefix) != 0)
      Fail("output equation without its prefix", text);
    for (int u = 0; u < 2; ++u) {
      for (int32_t s = 0; s < m.nstates; ++s) {
        if (!((m.outputCare[u][s] >> k) & 1)) continue;
        const uint8_t code = e.codes[static_cast<size_t>(s)];
        const int in[4] = {u, ormelo::CodeBit(code, 1), ormelo::CodeBit(code, 2),
                           ormelo::CodeBit(code, 3)};
        const std::optional<bool> value =
            ormelo::fuzz::EvaluateSum(std::string_view(text).substr(prefix.size()), in);
        if (!value) Fail("output equation is not a sum of products", text);
        if (*value != (((m.outputValue[u][s] >> k) & 1) != 0))
          Fail("output equation gives a wrong value", text);
      }
    }
  }
}

void CheckPrintable(const std::string& text, const char* what) {
  for (const char ch : text) {
    if ((ch < 0x20 && ch != '\n') || ch >= 0x7F) Fail(what, text.substr(0, 200));
  }
}

// One localparam a state, each a legal identifier of its own.
void CheckVerilogStateNames(const std::string& text, int32_t nstates) {
  static constexpr std::string_view kParam = "  localparam [2:0] ";
  std::vector<std::string_view> names;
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

// The input, then one port an output, each a legal identifier of its own.
void CheckPortNames(const ormelo::EncodedMachine& e) {
  const std::vector<std::string> ports = ormelo::PortNames(e);
  if (ports.size() != static_cast<size_t>(e.machine.outputCount) + 1)
    Fail("not one port an output");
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

void CheckKiss2RoundTrip(const ormelo::EncodedMachine& e) {
  const std::string text = ormelo::ExportKiss2(e);
  ormelo::Kiss2Machine back;
  try {
    back = ormelo::ReadKiss2(text, "export.kiss2");
  } catch (const ormelo::Kiss2Error& error) {
    Fail("the KISS2 export does not read back", error.what());
  }
  const ormelo::Machine& a = e.machine;
  const ormelo::Machine& b = back.machine;
  if (b.nstates != a.nstates || b.outputCount != a.outputCount || back.resetState != e.resetState)
    Fail("the KISS2 export reads back as another machine", text);
  for (int u = 0; u < 2; ++u) {
    for (int32_t s = 0; s < a.nstates; ++s) {
      if (b.next[u][s] != a.next[u][s] || b.outputCare[u][s] != a.outputCare[u][s] ||
          b.outputValue[u][s] != a.outputValue[u][s])
        Fail("the KISS2 export reads back as another machine", text);
      if (back.codes[static_cast<size_t>(s)] != ormelo::CodeText(e.codes[static_cast<size_t>(s)]))
        Fail("the KISS2 export reads back with other codes", text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  ormelo::Kiss2Machine k;
  try {
    k = ormelo::ReadKiss2(content, "fuzz.kiss2");
  } catch (const ormelo::Kiss2Error& error) {
    ormelo::fuzz::CheckErrorLine(error.what(), "fuzz.kiss2", kLongestMessage);
    return 0;
  }
  CheckMachine(k);

  ormelo::SearchState& ws = ormelo::fuzz::TracedWorkspace();
  ormelo::fuzz::CountingSink trace;
  ormelo::SearchHost host;
  std::string message;
  const ormelo::StartOutcome outcome =
      ormelo::StartSearchTable(ws, k.table, k.nstates(), trace, host, message);
  ormelo::fuzz::CheckStart(ws, outcome, message);
  if (outcome != ormelo::StartOutcome::Searched || ws.SolutionCount == 0) return 0;

  ormelo::EncodedMachine e = ormelo::EncodeSolution(k.machine, k.stateNames, k.resetState, ws, 0);
  e.inputNames = k.inputNames;
  e.outputNames = k.outputNames;
  CheckOutputs(e);
  CheckPortNames(e);
  CheckKiss2RoundTrip(e);
  CheckPrintable(ormelo::ExportBlif(e, "fuzz"), "the BLIF export is not printable ASCII");
  const std::string verilog = ormelo::ExportVerilog(e, "fuzz");
  CheckPrintable(verilog, "the Verilog export is not printable ASCII");
  CheckVerilogStateNames(verilog, e.machine.nstates);
  return 0;
}
