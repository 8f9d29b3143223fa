/*
 * Drives the state-assignment search from table entry to stored equations and checks counts,
 * solutions, messages and trace text against known results. Most tests hand a 16-cell list to a
 * SearchRun, which keeps one search state, trace, host and message across repeated starts, and
 * then read the results from that state. The last stages, spreading a triple into codes and
 * checking its lines, are also called directly on the work area, so that a shortcut can be
 * compared with the slower test it stands for. The literal counts depend on the order in which the
 * search builds and tries its entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "io/cells.h"
#include "logic/equation.h"
#include "logic/minimize.h"
#include "search/equation_check.h"
#include "search/search.h"
#include "search/search_work.h"
#include "text/trace.h"

namespace ormelo {
namespace {

// The first eight cells are the next states of rows A to H for input 0, the last eight those for
// input 1.
CellTexts Cells(const char* csv) { return CellsFromList(csv).value(); }

// A six-state table that drives the search to 150 line combos and past the 32 solutions it stores.
const char* const kWorstCase = "D,D,D,D,A,D,,,F,D,A,B,A,B,,";

// Stands in for the caller's event loop: it counts how often the search pumps messages and answers
// the stop question from a plain flag.
class CountingHost : public SearchHost {
 public:
  void ProcessMessages() override { ++pumps; }
  bool StopRequested() override { return stop; }
  int pumps = 0;
  bool stop = false;
};

// The state outlives a start, so a second Start on the same object shows what a search resets and
// what a refused one leaves alone. Flags set on ws before Start stay in force for later starts
// too.
struct SearchRun {
  std::unique_ptr<SearchState> ws = std::make_unique<SearchState>();
  LineCollector trace;
  CountingHost host;
  std::string message;
  StartOutcome Start(const CellTexts& cells) {
    // Without this, lines of an earlier search would be counted with the new ones, and a refused
    // start could not be seen to write nothing.
    trace.lines.clear();
    return StartSearch(*ws, cells, trace, host, message);
  }
  size_t CountLines(const std::string& prefix) const {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    return static_cast<size_t>(
        std::count_if(trace.lines.begin(), trace.lines.end(),
                      [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
};

TEST(TableEntry, LetterToState) {
  // Only a single capital from A to H names a state; blanks are not trimmed and lower case is not
  // folded, so anything else reads as 0, an empty cell.
  const std::pair<const char*, int32_t> cases[] = {
      {"A", 1}, {"H", 8}, {"", 0}, {"a", 0}, {" A", 0}, {"A ", 0}, {"AB", 0}, {"I", 0}, {"1", 0}};
  for (const auto& [text, state] : cases) EXPECT_EQ(LetterToState(text), state) << text;
}

// The two columns must hold equally many letters, and that number becomes the state count. Five
// against five is returned as 5 without a message here; it is StartSearch that turns it down as
// too few.
TEST(TableEntry, ColumnCountsAreTheOnlyCheck) {
  struct Case {
    const char* cells;
    int32_t count;
    bool invalid;
  } cases[] = {
      {",,,,,,,,,,,,,,,", 0, false},
      {"A,B,C,D,E,,,,A,B,C,D,E,,,", 5, false},
      {"A,B,C,D,E,F,,,A,B,C,D,E,,,", 0, true},
      {"A,B,C,D,E,F,,,,B,C,D,E,F,G,", 6, false},  // rows need not line up
      {"A,B,C,D,E,F,G,H,H,G,F,E,D,C,B,A", 8, false},
      {"a,B,C,D,E,F,,,A,B,C,D,E,F,,", 0, true},  // "a" is an empty cell
  };
  for (const auto& c : cases) {
    auto ws = std::make_unique<SearchState>();
    std::string message;
    EXPECT_EQ(ReadTransitionTable(*ws, Cells(c.cells), message), c.count) << c.cells;
    EXPECT_EQ(message, c.invalid ? "Invalid transition table" : "") << c.cells;
  }
}

TEST(TableEntry, PredecessorListsOfTheExample) {
  SearchRun run;
  ASSERT_EQ(run.Start(ExampleCells()), StartOutcome::Searched);
  const SearchState& ws = *run.ws;
  EXPECT_EQ(ws.nstates, 7);
  // Seven states leave one of the eight codes unused.
  EXPECT_EQ(ws.DCcount, 1);
  // Entry s - 1 lists the rows that lead to state s under input 0. Rows E and G both go to A, so
  // the first list is 5, 7; no row goes to C, so the third is empty.
  const std::vector<std::vector<int32_t>> p0 = {{5, 7}, {3}, {}, {6}, {1, 2}, {4}, {}};
  const std::vector<std::vector<int32_t>> p1 = {{7}, {4}, {1}, {3}, {2}, {5}, {6}};
  for (int32_t s = 1; s <= 7; ++s) {
    for (size_t j = 0; j < 10; ++j) {
      const auto& want0 = p0[static_cast<size_t>(s - 1)];
      const auto& want1 = p1[static_cast<size_t>(s - 1)];
      // The slots after the last predecessor must be 0, which also catches entries left over or
      // written twice.
      EXPECT_EQ(ws.Predecessors0[s][j], j < want0.size() ? want0[j] : 0) << s;
      EXPECT_EQ(ws.Predecessors1[s][j], j < want1.size() ? want1[j] : 0) << s;
    }
  }
  const std::vector<std::string> head(run.trace.lines.begin(), run.trace.lines.begin() + 7);
  const std::vector<std::string> expected = {"A    E G  |   G", "B    C  |   D",   "C     |   A",
                                             "D    F  |   C",   "E    A B  |   B", "F    D  |   E",
                                             "G     |   F"};
  EXPECT_EQ(head, expected);
}

TEST(TableEntry, NextStatesBeyondTheCountAreInNoList) {
  SearchRun run;
  // Six letters per column make six states, so G (7) and H (8) are legal letters but name no state
  // of this machine.
  ASSERT_EQ(run.Start(Cells("G,A,B,C,D,H,,,B,C,D,E,F,A,,")), StartOutcome::Searched);
  for (const auto& row : run.ws->Predecessors0)
    for (int32_t p : row) EXPECT_NE(p, 1);  // A leads to G, H leads nowhere
  EXPECT_EQ(run.ws->Predecessors0[7][0], 0);
}

TEST(Search, ExampleTable) {
  SearchRun run;
  ASSERT_EQ(run.Start(ExampleCells()), StartOutcome::Searched);
  const SearchState& ws = *run.ws;
  EXPECT_EQ(ws.LineComboCount, 57);
  // The number of ways to pick 3 of 57 entries: 57 * 56 * 55 / 6 = 29260. Tried equals it because
  // five solutions stay below the limit that would end the search early.
  EXPECT_EQ(ws.TripleCount, 29260);
  EXPECT_EQ(ws.Tried, 29260);

  const LineCombo& first = ws.LineCombos[0];
  EXPECT_EQ(first.pattern, 13);
  // Bit s - 1 stands for state s: 0x2B has bits 0, 1, 3 and 5 set, so this variable is 1 in states
  // A, B, D and F.
  EXPECT_EQ(first.Xassign, 0x2B);
  EXPECT_EQ(first.Bitword0, 0xFC);
  EXPECT_EQ(first.Bitword1, 0x5C);
  // These are the values of catalogue record 13, apart from DCused, which belongs to this machine.
  EXPECT_EQ((std::array{first.const0, first.const1, first.overlap, first.cost, first.DCused}),
            (std::array{6, 1, 4, 4, 1}));

  // Each row holds three indices into LineCombos, in ascending order; the solutions themselves are
  // expected in order of rising cost.
  const int32_t lines[5][3] = {{8, 9, 36}, {43, 50, 51}, {43, 50, 54}, {43, 51, 55}, {43, 54, 55}};
  const int32_t costs[5] = {17, 21, 22, 22, 23};
  ASSERT_EQ(ws.SolutionCount, 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ((std::array{ws.SolutionLines[k][0], ws.SolutionLines[k][1], ws.SolutionLines[k][2]}),
              (std::array{lines[k][0], lines[k][1], lines[k][2]}));
    EXPECT_EQ(ws.Solutions[k].cost, costs[k]);
  }
  // Read downwards through the three assignments of the first solution: for state B the second
  // digits of x1, x2 and x3 are 1, 0, 0, hence 100. x1 is the leftmost digit.
  const char* codes[] = {"000", "100", "011", "111", "010", "101", "110"};
  for (int32_t s = 1; s <= 7; ++s)
    EXPECT_EQ(CodeText(StateCode(ws.Solutions[0], s)), codes[s - 1]) << s;
  // Every line of the first solution was Exchanged: half 0 is the input-1 half.
  EXPECT_EQ(ws.SolutionEquations[0][0], "D1 = ux1'x2 + x3");
  EXPECT_EQ(ws.SolutionEquations[0][1], "D2 = ux1'x3 + x2'");
  EXPECT_EQ(ws.SolutionEquations[0][2], "D3 = ux1' + u'x1x3");
  EXPECT_EQ(run.message, "5 solutions found");
  // One pump for each solution found, not one for each triple tried.
  EXPECT_EQ(run.host.pumps, 5);
  // The catalogue's texts come out wrong for the later solutions.
  EXPECT_EQ(ws.SolutionMended[0], 0);
  for (int k = 1; k < 5; ++k) EXPECT_NE(ws.SolutionMended[k], 0) << k;
}

// Checks the final texts rather than the steps that built them: each is parsed back into a cover
// and compared with the function the assignment calls for. The tables cover six, seven and eight
// states.
TEST(Search, StoredEquationsImplementTheMachine) {
  SearchRun run;
  for (const char* cells : {"E,E,B,F,A,D,A,,C,E,D,B,F,G,A,", kWorstCase,
                            "B,C,D,E,F,G,H,A,C,A,E,B,H,D,F,G", "A,A,B,C,D,E,,,B,C,D,E,F,A,,"}) {
    ASSERT_EQ(run.Start(Cells(cells)), StartOutcome::Searched);
    const SearchState& ws = *run.ws;
    for (int32_t k = 0; k < ws.SolutionCount; ++k) {
      const SolutionRecord& s = ws.Solutions[k];
      for (int32_t v = 1; v <= 3; ++v) {
        const std::string& text = ws.SolutionEquations[k][v - 1];
        ASSERT_EQ(text.substr(0, 5), Format("D%d = ", v));
        // Five characters are the length of the "D1 = " prefix checked just above, so only the
        // right-hand side is parsed.
        const auto cover =
            ParseSumOfProducts(std::string_view(text).substr(5), VariableNames(1, 3));
        ASSERT_TRUE(cover.has_value()) << text;
        // Derived afresh from the table and the three assignments, so it does not depend on the
        // stored text.
        const Function4 f = RequiredD(ws, s.x1, s.x2, s.x3, v);
        EXPECT_TRUE(Implements(*cover, f)) << cells << " solution " << k << ": " << text;
      }
    }
  }
}

// A D function that is 0 wherever it matters can leave both halves without
// a product; its text still needs a right-hand side.
TEST(Search, ConstantZeroIsWrittenAsZero) {
  SearchRun run;
  ASSERT_EQ(run.Start(Cells("A,,A,D,A,E,,A,,A,,A,E,D,A,A")), StartOutcome::Searched);
  const SearchState& ws = *run.ws;
  ASSERT_EQ(ws.SolutionCount, 18);
  EXPECT_EQ(ws.SolutionEquations[12][0], "D1 = 0");
  EXPECT_EQ(ws.SolutionMended[12] & 2, 0);  // built that way, not rebuilt
  EXPECT_EQ(std::count(run.trace.lines.begin(), run.trace.lines.end(), "Eq1:  D1 = 0"), 6);
  // A right-hand side left out would leave the text ending in the blank after the equals sign.
  for (int32_t k = 0; k < ws.SolutionCount; ++k)
    for (const std::string& text : ws.SolutionEquations[k])
      EXPECT_NE(text.back(), ' ') << "solution " << k + 1 << ": \"" << text << '"';
}

TEST(Search, WorstCaseFillsEveryTable) {
  SearchRun run;
  ASSERT_EQ(run.Start(Cells(kWorstCase)), StartOutcome::Searched);
  const SearchState& ws = *run.ws;
  EXPECT_EQ(ws.nstates, 6);
  // FitCount goes well beyond the 150 line combos that are kept, so this table also exercises the
  // cut-off.
  EXPECT_EQ(ws.FitCount, 379);
  EXPECT_EQ(ws.LineComboCount, 150);
  EXPECT_EQ(ws.TripleCount, 163998);
  EXPECT_EQ(ws.Tried, 9483);  // the 33rd solution
  EXPECT_EQ(ws.SolutionCount, 32);
  EXPECT_EQ(run.message, "32 solutions found");
  // The 33rd solution ends the search untraced.
  EXPECT_EQ(run.CountLines("*** SOLUTION FOUND"), 32u);
  EXPECT_EQ(run.CountLines("entry "), 151u);  // 150 entries and the one for entry 50
}

TEST(Search, StopEndsTheSearchAfterTheNextSolution) {
  SearchRun run;
  // The flag is up before the search begins, yet one solution is still found: the request takes
  // effect only once a solution has been stored.
  run.host.stop = true;
  ASSERT_EQ(run.Start(ExampleCells()), StartOutcome::Searched);
  EXPECT_EQ(run.ws->SolutionCount, 1);
  EXPECT_EQ(run.message, "1 solutions found");
  EXPECT_EQ(run.host.pumps, 1);
}

TEST(Search, FewerThanThreeLineCombosTryNoTriple) {
  SearchRun run;
  // The full search comes first so that its 29260 triples are still in the counters; the second
  // start has to bring them back to 0 although it tries none.
  ASSERT_EQ(run.Start(ExampleCells()), StartOutcome::Searched);
  ASSERT_EQ(run.Start(Cells("D,C,E,F,G,B,A,G,A,D,G,B,F,H,E,E")), StartOutcome::Searched);
  EXPECT_LT(run.ws->LineComboCount, 3);
  EXPECT_EQ(run.ws->TripleCount, 0);
  EXPECT_EQ(run.ws->Tried, 0);
  EXPECT_EQ(run.message, "No solution found within current");
  // The trace ends with the entry count; the line with the number of triples is not written, and
  // the failure text goes to the message alone.
  EXPECT_EQ(run.trace.lines.back(), "L: " + std::to_string(run.ws->LineComboCount));
  EXPECT_EQ(run.CountLines("Lcombos: "), 0u);
  EXPECT_EQ(run.CountLines("No solution found"), 0u);
}

TEST(Search, TraceSections) {
  SearchRun run;
  // Must be set before Start, since the section is written during the search.
  run.ws->TempoTrace = true;
  ASSERT_EQ(run.Start(ExampleCells()), StartOutcome::Searched);
  const auto& lines = run.trace.lines;
  // Per-combination lines are written from pattern 30 on only.
  const auto pat30 = std::find(lines.begin(), lines.end(), "pat 30:  7  4  1   2   2   0");
  ASSERT_NE(pat30, lines.end());
  const auto first278 = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("(278)", 0) == 0; });
  EXPECT_GT(first278, pat30);
  EXPECT_EQ(run.CountLines("pat "), 50u);
  EXPECT_EQ(run.CountLines("<TEMPO>"), 1u);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "0:  13  11010100\t6  (d) CDEFGH\t4  (a) CDEG   4   4"),
      lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "last L:   57"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Lcombos: 29260"), lines.end());
  // Trial lines are off with the probes as they are.
  EXPECT_EQ(run.CountLines("checking"), 0u);
  EXPECT_EQ(run.CountLines("overlaps:"), 0u);

  const auto block = std::find(lines.begin(), lines.end(), "*** SOLUTION FOUND (0) :");
  ASSERT_NE(block, lines.end());
  // A blank line sets the block off from what precedes it.
  EXPECT_EQ(*(block - 1), "");
  // Takes the nine lines from the heading to the computed cost, so an extra or missing line in
  // between shifts the rest and fails.
  const std::vector<std::string> solution(block, block + 9);
  const std::vector<std::string> expected = {
      "*** SOLUTION FOUND (0) :",
      "L1, L2, L3:    8  9  36",
      "x1 assignment: 0 1 0 1 0 1 1 0      entry:  8   CDEFH  |  CDFH  pat: 16",
      "x2 assignment: 0 0 1 1 1 0 1 0      entry:  9   ABCFH  |  ABFH  pat: 16",
      "x3 assignment: 0 0 1 1 0 1 0 1      entry:  36   ACEH  |  DF  pat: 30",
      "Eq1:  D1 = ux1'x2 + x3",
      "Eq2 :  D2 = ux1'x3 + x2'",
      "Eq3 :  D3 = ux1' + u'x1x3",
      "ComputedCost:  13",
  };
  EXPECT_EQ(solution, expected);
}

// Runs the same tables with and without trial tracing; the loud search must reach the same
// solutions, while its extra lines prove that the tracing was really on.
TEST(Search, TrialTraceChangesNothingFound) {
  SearchRun quiet;
  SearchRun loud;
  loud.ws->TraceAllTrials = true;
  for (const char* cells : {"E,E,B,F,A,D,A,,C,E,D,B,F,G,A,", kWorstCase}) {
    ASSERT_EQ(quiet.Start(Cells(cells)), StartOutcome::Searched);
    ASSERT_EQ(loud.Start(Cells(cells)), StartOutcome::Searched);
    ASSERT_EQ(loud.ws->SolutionCount, quiet.ws->SolutionCount);
    for (int32_t k = 0; k < quiet.ws->SolutionCount; ++k) {
      EXPECT_EQ(loud.ws->Solutions[k].x3, quiet.ws->Solutions[k].x3);
      EXPECT_EQ(loud.ws->SolutionEquations[k][2], quiet.ws->SolutionEquations[k][2]);
    }
    EXPECT_GT(loud.CountLines("checking  L1, L2, L3:  "), 1000u);
    EXPECT_GT(loud.CountLines("overlaps:   "), 0u);
    EXPECT_GT(loud.CountLines("nstates in CheckConstraint  "), 0u);
    // A triple that passes its third line normally gets a solution block. In the worst case the
    // 33rd passes as well but ends the search without one, giving 33 against 32; the example gives
    // 5 against 5.
    EXPECT_EQ(loud.CountLines("L3 constraints good"),
              loud.CountLines("*** SOLUTION FOUND") + (quiet.ws->SolutionCount == 32 ? 1u : 0u));
  }
}

TEST(Search, RefusedStartsKeepTheLastSearch) {
  SearchRun run;
  ASSERT_EQ(run.Start(ExampleCells()), StartOutcome::Searched);
  // No letters at all, five per column, and six against seven. Only the unequal columns produce a
  // message.
  const struct {
    const char* cells;
    StartOutcome outcome;
    const char* message;
  } refusals[] = {
      {",,,,,,,,,,,,,,,", StartOutcome::Empty, ""},
      {"A,B,C,D,E,,,,A,B,C,D,E,,,", StartOutcome::TooFew, ""},
      {"A,B,C,D,E,F,,,A,B,C,D,E,F,G,", StartOutcome::Invalid, "Invalid transition table"},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(run.Start(Cells(r.cells)), r.outcome) << r.cells;
    // The message still held the text of the first search, so an empty one shows that a refused
    // start clears it.
    EXPECT_EQ(run.message, r.message);
    EXPECT_TRUE(run.trace.lines.empty());
    // The solutions and state count of the example must survive, so a refusal has to come before
    // anything is reset.
    EXPECT_EQ(run.ws->SolutionCount, 5);
    EXPECT_EQ(run.ws->nstates, 7);
  }
}

// Eight distinct 3-bit codes have each bit set in exactly four of them, so the 70 ways to choose 4
// of 8 slots are the only assignments worth trying. They are written straight into the work area,
// with no search run.
TEST(Uniqueness, EightCodesOrNothing) {
  auto ws = std::make_unique<SearchState>();
  SearchWork& w = Work(*ws);
  int32_t n = 0;
  for (int32_t bits = 0; bits < 256; ++bits)
    if (__builtin_popcount(static_cast<unsigned>(bits)) == 4) w.LineCombos[n++].Xassign = bits;
  ASSERT_EQ(n, 70);
  int32_t passing = 0;
  for (int32_t a = 0; a < 70; ++a)
    for (int32_t b = 0; b < 70; ++b)
      for (int32_t c = 0; c < 70; ++c) {
        // The Bitword shortcut and the slot-by-slot test agree.
        w.Checks.ComboOfInterest = true;
        const bool slowly = SpreadTriple(*ws, a, b, c);
        w.Checks.ComboOfInterest = false;
        ASSERT_EQ(SpreadTriple(*ws, a, b, c), slowly) << a << " " << b << " " << c;
        passing += slowly ? 1 : 0;
      }
  // 8! = 40320: each ordered triple that passes corresponds to one arrangement of the eight codes
  // over the eight slots.
  EXPECT_EQ(passing, 40320);

  // Overwrites the first four entries with assignments that are easy to follow by hand; slot 2 is
  // in 0x0F and 0x33 but not in 0x55.
  w.LineCombos[0].Xassign = 0x0F;
  w.LineCombos[1].Xassign = 0x33;
  w.LineCombos[2].Xassign = 0x55;
  w.LineCombos[3].Xassign = 0x3C;
  ASSERT_TRUE(SpreadTriple(*ws, 0, 1, 2));
  // Here x1 has weight 1 and x3 weight 4, the reverse of the order in which StateCode texts are
  // written. Slot 2 has x1 = x2 = 1 and x3 = 0, which gives 3.
  const int32_t codes[8] = {7, 3, 5, 1, 6, 2, 4, 0};
  for (size_t s = 1; s <= 8; ++s)
    EXPECT_EQ(w.Checks.Xassign3[s] * 4 + w.Checks.Xassign2[s] * 2 + w.Checks.Xassign1[s],
              codes[s - 1]);
  // 0x33 has bits 0, 1, 4 and 5 set, hence slots 1, 2, 5 and 6, with zeros filling the rest of the
  // list.
  EXPECT_EQ(w.Xstates2, (StateList{1, 2, 5, 6, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(SpreadTriple(*ws, 0, 1, 3));  // x3 = x1 xor x2
  // Using one entry twice makes two bits equal, so at most four codes can differ.
  EXPECT_FALSE(SpreadTriple(*ws, 0, 0, 1));
}

// The filter in front of the line checks may let a triple through that the
// checks then refuse, but never the other way round.
TEST(Search, FilterNeverTurnsAwayAPassingTriple) {
  SearchRun run;
  uint32_t seed = 12345;
  // A fixed seed gives the same machines on each run. The low eight bits are dropped because in a
  // generator of this kind, modulo a power of two, they repeat after short periods.
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int64_t passing = 0;
  for (int machine = 0; machine < 60; ++machine) {
    // Cycles through 6, 7 and 8 states.
    const uint32_t n = 6 + static_cast<uint32_t>(machine % 3);
    std::string cells;
    for (int k = 0; k < 16; ++k) {
      if (k) cells += ',';
      // Both columns get letters in their first n rows, so the counts agree and the start is not
      // refused; with n = 6, cells 6, 7, 14 and 15 stay empty.
      if (static_cast<uint32_t>(k % 8) < n) cells += static_cast<char>('A' + next(n));
    }
    ASSERT_EQ(run.Start(Cells(cells.c_str())), StartOutcome::Searched) << cells;
    SearchState& ws = *run.ws;
    SearchWork& w = Work(ws);
    // Done once per machine, after the search has built its entries and before the filter or a
    // line check is called.
    PrepareLineTests(ws);
    const int32_t count = ws.LineComboCount;
    for (int32_t a = 0; a < count; ++a)
      for (int32_t b = a + 1; b < count; ++b)
        for (int32_t c = b + 1; c < count; ++c) {
          // Besides rejecting repeated codes, this leaves the triple's codes in the work area;
          // CheckLine is passed only a position and one entry.
          if (!SpreadTriple(ws, a, b, c)) continue;
          const bool checked = CheckLine(ws, 1, a) && CheckLine(ws, 2, b) && CheckLine(ws, 3, c);
          const bool filtered = MayPassLines(w, a, b, c, ws.LineCombos[a].Xassign,
                                             ws.LineCombos[b].Xassign, ws.LineCombos[c].Xassign);
          // Fails only when the checks accept a triple that the filter refuses. The opposite case
          // merely costs time.
          ASSERT_TRUE(filtered || !checked) << cells << ": " << a << " " << b << " " << c;
          passing += checked ? 1 : 0;
        }
  }
  // Guards against an empty proof: if hardly any triple passed the checks, the assertion above
  // would hold whatever the filter did.
  EXPECT_GT(passing, 300);
}

// With all eight codes taken there is no spare one, so no entry may claim to have used a
// don't-care.
TEST(Search, EightStatesUseNoDontCares) {
  SearchRun run;
  ASSERT_EQ(run.Start(Cells("B,C,D,E,F,G,H,A,C,A,E,B,H,D,F,G")), StartOutcome::Searched);
  EXPECT_EQ(run.ws->DCcount, 0);
  for (int32_t i = 0; i < run.ws->LineComboCount; ++i) EXPECT_EQ(run.ws->LineCombos[i].DCused, 0);
}

}  // namespace
}  // namespace ormelo
