/*
 * Checks search results independently and aborts through Fail at the first broken rule. CheckStart
 * first tests the outcome, the message and the counts, and then passes the stored solutions to
 * CheckSolution, which evaluates their equations with EvaluateSum against the transition table.
 * CheckSameResults compares two finished workspaces, while CheckErrorLine and CountingSink guard
 * the text that comes out. The traced workspace is shared between calls, so it holds the latest
 * search that ran on it.
 */
#include "fuzz/checks.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ormelo::fuzz {

namespace {

void CheckSolution(const SearchState& ws, int32_t k) {
  const SolutionRecord& s = ws.Solutions[k];
  int32_t seen = 0;
  // All eight slots are checked, including those beyond nstates. Codes 0 and 3 make seen 1 + 8 =
  // 9; a second 3 then meets the bit for 8.
  for (int32_t slot = 1; slot <= 8; ++slot) {
    const int32_t code = StateCode(s, slot);
    if (seen & (1 << code)) Fail("two slots share a code", std::to_string(k));
    seen |= 1 << code;
  }
  for (int32_t v = 1; v <= 3; ++v) {
    const std::string& text = ws.SolutionEquations[k][v - 1];
    const std::string prefix = "D" + std::to_string(v) + " = ";
    if (text.compare(0, prefix.size(), prefix) != 0) Fail("equation without its prefix", text);
    const std::string_view sum = std::string_view(text).substr(prefix.size());
    for (int32_t state = 1; state <= ws.nstates; ++state) {
      const int32_t code = StateCode(s, state);
      for (int u = 0; u < 2; ++u) {
        const int32_t next = ws.TransitionTable[u][state];
        // No next state is defined here, so the equations may give either value.
        if (next < 1 || next > ws.nstates) continue;
        const int in[4] = {u, CodeBit(code, 1), CodeBit(code, 2), CodeBit(code, 3)};
        const std::optional<bool> value = EvaluateSum(sum, in);
        if (!value) Fail("equation is not a sum of products", text);
        if (*value != (CodeBit(StateCode(s, next), v) == 1))
          Fail("equation gives a wrong next state", text);
      }
    }
  }
}

}  // namespace

std::optional<bool> EvaluateSum(std::string_view sum, const int (&in)[4]) {
  if (sum == "0") return false;
  if (sum == "1") return true;
  bool result = false;
  size_t pos = 0;
  // Parsing goes on after a product is 1, so a malformed later term is still found. For "ux1'x2 +
  // x3" at u = 1, x1 = 0, x2 = 1, x3 = 0 the products are 1 and 0, and the sum is 1.
  while (true) {
    bool product = true;
    int last = -1;
    while (pos < sum.size() && sum[pos] != ' ') {
      int var;
      if (sum[pos] == 'u') {
        var = 0;
        pos += 1;
      } else if (sum[pos] == 'x' && pos + 1 < sum.size() && sum[pos + 1] >= '1' &&
                 sum[pos + 1] <= '3') {
        var = sum[pos + 1] - '0';
        pos += 2;
      } else {
        return std::nullopt;
      }
      // Variables must rise within a product, so both "x2x1" and "x1x1" are rejected.
      if (var <= last) return std::nullopt;
      last = var;
      int want = 1;
      if (pos < sum.size() && sum[pos] == '\'') {
        want = 0;
        ++pos;
      }
      if (in[var] != want) product = false;
    }
    // An empty product is an error, which catches an empty text and a trailing " + ".
    if (last < 0) return std::nullopt;
    result = result || product;
    if (pos == sum.size()) return result;
    if (sum.substr(pos, 3) != " + ") return std::nullopt;
    pos += 3;
  }
}

void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %.*s", static_cast<int>(what.size()), what.data());
  if (!detail.empty())
    std::fprintf(stderr, ": '%.*s'", static_cast<int>(detail.size()), detail.data());
  std::fputc('\n', stderr);
  std::abort();
}

void CheckErrorLine(std::string_view message, std::string_view place, size_t longest) {
  if (message.size() > longest) Fail("error message too long", message.substr(0, 200));
  for (const char ch : message) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    if (ch < 0x20 || ch >= 0x7F) Fail("error message is not one printable line", message);
  }
  // A message shorter than place already differs in the first comparison, so the second substr,
  // which would throw past the end, is not reached.
  if (message.substr(0, place.size()) != place || message.substr(place.size(), 1) != ":")
    Fail("error message does not say where", message);
}

void CountingSink::TraceLine(const std::string& line) {
  for (const char ch : line) {
    if ((ch < 0x20 && ch != '\t') || ch >= 0x7F) Fail("trace line is not printable ASCII", line);
  }
  ++lines;
}

void CheckStart(const SearchState& ws, StartOutcome outcome, const std::string& message) {
  switch (outcome) {
    case StartOutcome::Searched: break;
    case StartOutcome::Invalid:
      if (message.empty()) Fail("refused table without a status message");
      return;
    case StartOutcome::TooFew:
    case StartOutcome::Empty: return;
  }
  if (message.empty()) Fail("search without a status message");
  if (ws.nstates < 6 || ws.nstates > 8 || ws.DCcount != 8 - ws.nstates)
    Fail("searched with a state count outside 6..8", std::to_string(ws.nstates));
  // The range must hold before the loop below uses the count to index the stored solutions.
  if (ws.SolutionCount < 0 || ws.SolutionCount > MaxSolutions)
    Fail("solution count out of range", std::to_string(ws.SolutionCount));
  if (ws.Tried < 0 || ws.Tried > ws.TripleCount)
    Fail("more triples tried than the table holds", std::to_string(ws.Tried));
  for (int32_t k = 0; k < ws.SolutionCount; ++k) CheckSolution(ws, k);
}

void CheckSameResults(const SearchState& a, const SearchState& b) {
  if (a.nstates != b.nstates || a.DCcount != b.DCcount || a.LineComboCount != b.LineComboCount ||
      a.TripleCount != b.TripleCount || a.Tried != b.Tried || a.SolutionCount != b.SolutionCount)
    Fail("the two searches give other counts");
  // The counts were found equal above, so b's count also bounds the reads from a.
  for (int32_t k = 0; k < b.SolutionCount; ++k) {
    const SolutionRecord& sa = a.Solutions[k];
    const SolutionRecord& sb = b.Solutions[k];
    if (sa.x1 != sb.x1 || sa.x2 != sb.x2 || sa.x3 != sb.x3 || sa.cost != sb.cost)
      Fail("the two searches give another solution", std::to_string(k));
    for (int v = 0; v < 3; ++v) {
      if (a.SolutionEquations[k][v] != b.SolutionEquations[k][v])
        Fail("the two searches give another equation", a.SolutionEquations[k][v]);
    }
  }
}

SearchState& TracedWorkspace() {
  // Built on the first call and never deleted, so later inputs meet a workspace that still carries
  // earlier results.
  static SearchState* ws = [] {
    auto* state = new SearchState();
    state->TempoTrace = true;
    return state;
  }();
  return *ws;
}

}  // namespace ormelo::fuzz
