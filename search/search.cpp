/*
 * Runs the catalogue search on one machine and leaves its solutions in the SearchWork behind a
 * SearchState. StartSearch and StartSearchMachine fill the transition table, turn away machines
 * with too few states, prepare the state lists and call RunSearch. RunSearch builds the line
 * combos, then tries them three at a time, one per state variable. A triple that passes
 * SpreadTriple and all three line checks has its equations built, mended and stored. All steps
 * share the same SearchWork, so their order matters and one SearchState can run only one search at
 * a time.
 */
#include "search/search.h"

#include <algorithm>
#include <stdexcept>

#include "patterns/patterns.h"
#include "search/equation_check.h"
#include "search/search_trace.h"
#include "search/search_work.h"
#include "text/text_forms.h"
#include "text/trace.h"

namespace ormelo {

namespace {

constexpr size_t kTextReserve = 64;

// Joins the two half terms of each variable into its equation, so it must follow the CheckLine
// calls of the same triple.
void BuildEquationTexts(SearchState& ws) {
  SearchWork& w = Work(ws);
  for (int32_t v = 1; v <= 3; ++v) {
    const LineCombo& e = w.LineCombos[w.LineOf(v)];
    const int32_t* s0 = w.LineHalf(v, 0).data();
    const int32_t* s1 = w.LineHalf(v, 1).data();
    std::string& term0 = w.TermText[v][0];
    const std::string& term1 = w.TermText[v][1];
    if (e.pattern == 16) {
      // The one slot of half 0 outside half 1, with a neighbour from half 1.
      const int32_t p = FirstNotListed(s0, s1);
      if (p > 0) {
        // An exchanged line has its input-1 predecessors in half 0, so the literal is the plain u
        // there.
        term0 = e.Exchanged ? "u" : "u'";
        term0 += AdjacentTermText(w.Checks, s1, p);
      }
    }
    std::string& text = w.EquationText[v];
    // MendEquations cuts off this same prefix by its length before parsing, so the text must begin
    // with it.
    text = EquationPrefix(v);
    // Both halves can come out empty for a function that is 0 wherever it
    // matters; an empty right-hand side would read as a broken display.
    if (term0.empty() && term1.empty()) {
      text += '0';
    } else if (term0.empty()) {
      text += term1;
    } else if (term1.empty()) {
      text += term0;
    } else {
      text += term0;
      text += " + ";
      text += term1;
    }
  }
}

// Returns false when the store is full: the search ends there.
bool RecordSolution(SearchState& ws, LineSink& trace, int32_t cost) {
  SearchWork& w = Work(ws);
  // Tested before anything is written, as k would lie past the end of the arrays. A store that has
  // just become full ends the search only when one more solution turns up.
  if (w.SolutionCount == MaxSolutions) return false;
  const int32_t k = w.SolutionCount;
  TraceSolutionHead(trace, ws, k);
  BuildEquationTexts(ws);
  // Mending reads the texts just built and may replace them, so it stands between building and
  // copying. The result has bit v set for each replaced equation: 4 means D2 alone.
  w.SolutionMended[k] = MendEquations(ws);
  TraceSolutionEquations(trace, w);

  w.Solutions[k] = {w.BitwordXassign1, w.BitwordXassign2, w.BitwordXassign3, cost};
  for (int32_t v = 1; v <= 3; ++v) {
    w.SolutionEquations[k][v - 1] = w.EquationText[v];
    w.SolutionLines[k][v - 1] = w.LineOf(v);
  }
  ++w.SolutionCount;
  return true;
}

// False when the search is to end.
bool TryTriple(SearchState& ws, LineSink& trace, SearchHost& host, int32_t l1, int32_t l2,
               int32_t l3, int32_t m) {
  SearchWork& w = Work(ws);
  w.Trial = m;
  w.Checks.ComboOfInterest = IsComboOfInterest() || ws.TraceAllTrials;
  TraceTrialStart(trace, w, l1, l2, l3, m);
  // A triple that fails here or in a line check returns true: it is dropped, and the search goes
  // on.
  if (!SpreadTriple(ws, l1, l2, l3)) return true;
  // An empty term means that a half adds nothing, so a text left over from the previous triple
  // would slip into this one's equation.
  for (auto& terms : w.TermText) {
    terms[0].clear();
    terms[1].clear();
  }
  if (!CheckLine(ws, 1, w.L1, &host) || !CheckLine(ws, 2, w.L2, &host) ||
      !CheckLine(ws, 3, w.L3, &host))
    return true;
  const int32_t cost = w.LineCombos[w.L1].cost + w.LineCombos[w.L2].cost + w.LineCombos[w.L3].cost;
  if (!RecordSolution(ws, trace, cost)) return false;
  host.ProcessMessages();
  return !host.StopRequested();
}

// Clears the lowest set bit and asks whether exactly one remains: 0110 leaves 0100 and passes,
// while 0111 leaves 0110 and fails.
bool HasTwoBits(uint32_t bits) {
  const uint32_t rest = bits & (bits - 1);
  return rest != 0 && (rest & (rest - 1)) == 0;
}

// Every triple through TryTriple, for the trace of every trial.
void TryEveryTriple(SearchState& ws, LineSink& trace, SearchHost& host) {
  SearchWork& w = Work(ws);
  const int32_t n = w.LineComboCount;
  int32_t m = 0;
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = a + 1; b < n; ++b)
      for (int32_t c = b + 1; c < n; ++c) {
        // TripleCount limits the trials, whether or not the line combos could form more triples.
        if (m == w.TripleCount) return;
        w.Tried = m + 1;
        if (!TryTriple(ws, trace, host, a, b, c, m++)) return;
      }
}

// The same triples in the same order, with those whose codes repeat and
// those the filter rules out turned away before TryTriple. Two x-assignments
// of four slots each leave room for a third only if they share two slots.
void TryPromisingTriples(SearchState& ws, LineSink& trace, SearchHost& host) {
  SearchWork& w = Work(ws);
  PrepareLineTests(ws);
  const int32_t n = w.LineComboCount;
  const LineCombo* lc = w.LineCombos;
  int32_t m = 0;
  for (int32_t a = 0; a < n; ++a) {
    const uint32_t xa = static_cast<uint32_t>(lc[a].Xassign);
    for (int32_t b = a + 1; b < n; ++b) {
      // The number of third lines to visit for this pair, cut to the trials left. With n = 5 and b
      // = 1 there are three, but only two if the limit is two trials away.
      const int32_t count = std::min(n - 1 - b, w.TripleCount - m);
      if (count <= 0) break;
      const uint32_t xb = static_cast<uint32_t>(lc[b].Xassign);
      const uint32_t both = xa & xb;
      if (!w.LineTests[a].Dead && !w.LineTests[b].Dead && HasTwoBits(both)) {
        // A third x-assignment gives unique codes exactly when it takes one
        // slot of each of the four cells of the first two.
        const uint32_t cells[4] = {both, xa & ~xb & 0xFFu, ~xa & xb & 0xFFu, ~(xa | xb) & 0xFFu};
        uint64_t third[5] = {};  // the fifth word stands for the dead line combos
        // Each bit of pick chooses the lower or the higher slot of one cell. With the cells above,
        // pick 0 gives x3 = 0x55, which is 85 and sets bit 21 of word 1. The bitmap then answers
        // for each third line with one lookup.
        for (uint32_t pick = 0; pick < 16; ++pick) {
          uint32_t x3 = 0;
          for (int32_t k = 0; k < 4; ++k) {
            const uint32_t low = cells[k] & (0u - cells[k]);
            x3 |= (pick >> k) & 1u ? cells[k] ^ low : low;
          }
          third[x3 >> 6] |= uint64_t{1} << (x3 & 63u);
        }
        for (int32_t c = b + 1; c <= b + count; ++c) {
          // A dead line combo has key 256, which falls on bit 0 of the fifth word. That word is
          // never set, so the test below drops it too.
          const uint32_t key = w.FilterKey[c];
          if (((third[key >> 6] >> (key & 63u)) & 1u) == 0) continue;
          if (!MayPassLines(w, a, b, c, lc[a].Xassign, lc[b].Xassign, lc[c].Xassign)) continue;
          // The trial number TryEveryTriple would give this triple: skipped ones are counted as
          // well.
          const int32_t at = m + (c - b - 1);
          // Set before the call, since TryTriple may end the search and this count then stands.
          w.Tried = at + 1;
          if (!TryTriple(ws, trace, host, a, b, c, at)) return;
        }
      }
      // Pairs passed over as a whole still use up their trial numbers.
      m += count;
    }
    if (m == w.TripleCount) break;
  }
  w.Tried = m;
}

}  // namespace

std::string CodeText(int32_t code) {
  std::string text(3, '0');
  for (int32_t v = 1; v <= 3; ++v)
    if (CodeBit(code, v)) text[static_cast<size_t>(v - 1)] = '1';
  // Variable 1 stands leftmost.
  return text;
}

// The texts are rewritten for triple after triple, so room is set aside once to spare repeated
// allocation.
SearchWork::SearchWork() {
  for (auto& terms : TermText) {
    terms[0].reserve(kTextReserve);
    terms[1].reserve(kTextReserve);
  }
  for (auto& text : EquationText) text.reserve(kTextReserve);
}

// The other members are initialised through work_, so the class must declare work_ before them.
SearchState::SearchState()
    : work_(std::make_unique<SearchWork>()),
      TransitionTable(work_->TransitionTable),
      nstates(work_->nstates),
      DCcount(work_->DCcount),
      Predecessors0(work_->Predecessors0),
      Predecessors1(work_->Predecessors1),
      LineCombos(work_->LineCombos),
      LineComboCount(work_->LineComboCount),
      FitCount(work_->FitCount),
      TripleCount(work_->TripleCount),
      Tried(work_->Tried),
      Solutions(work_->Solutions),
      SolutionEquations(work_->SolutionEquations),
      SolutionLines(work_->SolutionLines),
      SolutionMended(work_->SolutionMended),
      SolutionCount(work_->SolutionCount) {}
SearchState::~SearchState() = default;

SearchWork& Work(SearchState& ws) { return *ws.work_; }
const SearchWork& Work(const SearchState& ws) { return *ws.work_; }

// Expects the transition table and state lists to be ready. The counters are reset here because
// the same SearchState serves many machines.
std::string RunSearch(SearchState& ws, LineSink& trace, SearchHost& host) {
  SearchWork& w = Work(ws);
  w.SolutionCount = 0;
  w.Minimums.Clear();
  w.TripleCount = 0;
  w.Tried = 0;
  w.PatternTrace = false;
  // Borrowed from the caller for this run only, and taken back below so that no pointer to a
  // finished sink remains.
  w.Checks.Trace = &trace;
  // Must come before BuildLineCombos, which reads the four slots of each combination from this
  // table.
  BuildSlotCombos(w.SlotCombos, 8);

  BuildLineCombos(ws, trace);
  trace.TraceLine(Format("last L:   %d", w.LineComboCount));
  if (ws.TempoTrace) TraceLineComboListing(trace, ws);

  for (size_t i = 0; i < kLiteralTexts.size(); ++i) w.Checks.LiteralText[i] = kLiteralTexts[i];
  trace.TraceLine("L: " + Format("%d", w.LineComboCount));
  // With fewer than three line combos there is no triple to try; TripleCount stays 0 and the
  // no-solution message is returned.
  if (w.LineComboCount >= 3) {
    w.TripleCount = TripleTableSize(w.LineComboCount);
    trace.TraceLine("");
    trace.TraceLine("Lcombos: " + Format("%d", w.TripleCount));
    // Only a traced trial needs to be visited on its own (text/trace.h).
    if (ws.TraceAllTrials || IsComboOfInterest() || PausesOn())
      TryEveryTriple(ws, trace, host);
    else
      TryPromisingTriples(ws, trace, host);
    if (w.SolutionCount == 0)
      trace.TraceLine("No solution found within current pattern table limits");
  }
  w.Checks.Trace = nullptr;

  if (w.SolutionCount == 0) return kNoSolutionMessage;
  return Format("%d", w.SolutionCount) + " solutions found";
}

StartOutcome StartSearch(SearchState& ws, const CellTexts& cells, LineSink& trace, SearchHost& host,
                         std::string& message) {
  message.clear();
  const int32_t n = ReadTransitionTable(ws, cells, message);
  // Both cases give 0 states; only a message from ReadTransitionTable tells invalid cells from
  // empty ones.
  if (n == 0) return message.empty() ? StartOutcome::Empty : StartOutcome::Invalid;
  if (n <= 5) return StartOutcome::TooFew;
  PrepareStateLists(ws, n, trace);
  message = RunSearch(ws, trace, host);
  return StartOutcome::Searched;
}

StartOutcome StartSearchMachine(SearchState& ws, const Machine& machine, LineSink& trace,
                                SearchHost& host, std::string& message) {
  const int32_t nstates = machine.StateCount();
  // Refused before the table is touched, so the index s + 1 below never goes past 8.
  if (machine.inputCount != 1 || nstates > 8) {
    throw std::invalid_argument("the search takes one input and up to 8 states");
  }
  SearchWork& w = Work(ws);
  message.clear();
  for (int32_t u = 0; u < 2; ++u) {
    // Clears the columns a larger earlier machine may have filled; 0 stands for no transition.
    for (int32_t k = 0; k < 10; ++k) w.TransitionTable[u][k] = 0;
    for (int32_t s = 0; s < nstates; ++s) {
      // The table counts states from 1 and Machine from 0: a move from state 2 to state 4 is
      // stored as 5 in column 3.
      w.TransitionTable[u][s + 1] = ResponseAt(machine, s, static_cast<uint32_t>(u)).to + 1;
    }
  }
  if (nstates <= 0) return StartOutcome::Empty;
  if (nstates <= 5) return StartOutcome::TooFew;
  PrepareStateLists(ws, nstates, trace);
  message = RunSearch(ws, trace, host);
  return StartOutcome::Searched;
}

}  // namespace ormelo
