/*
 * Decides whether a zero-ended list of slots has a shape that products of x1..x3 can cover under
 * the trial's codes, and writes the matching text. CheckConstraint picks the test by code; the
 * tests build on TestAdjacent, for codes that differ in at most one bit, and FindGroupOfFour, for
 * four slots that share a bit. Results pass through the shared CheckState, whose pair, group and
 * text fields a later call may overwrite, so callers copy what they need at once and use CheckText
 * only after true.
 */
#include "constraints/constraints.h"

#include "text/text_forms.h"
#include "text/trace.h"

namespace ormelo {

namespace {

constexpr size_t kTextReserve = 64;

// Slot 0 ends a list, and its zero bits would read as the real code 000, so it must be refused
// before a lookup.
bool ValidSlot(int32_t s) { return s >= 1 && s <= 8; }

// A 1 bit picks entries 2..4 and a 0 bit entries 6..8, the numbering GroupLiteral also uses: v = 2
// with bit 0 gives 7.
void AppendLiteral(std::string& out, int32_t v, uint8_t bit) {
  out += kLiteralTexts[static_cast<size_t>(bit ? v + 1 : v + 5)];
}

// The three missing slots lie on one face of the cube as an L; the rest is
// the opposite face plus the face's fourth cell, whose neighbour across the
// face is part of the rest too.
void CoverOfTheRest(const CheckState& cs, const int32_t* missing, std::string& out) {
  const uint8_t* x[3] = {cs.Xassign1.data(), cs.Xassign2.data(), cs.Xassign3.data()};
  // Missing codes 000, 001 and 010 (x1x2x3) share x1 = 0, so k = 0; the unused cell of that face
  // is x2 = 1, x3 = 1, and the text becomes x1 + x2x3.
  for (int32_t k = 0; k < 3; ++k) {
    const uint8_t face = x[k][missing[0]];
    if (x[k][missing[1]] != face || x[k][missing[2]] != face) continue;
    const int32_t i = k == 0 ? 1 : 0;
    const int32_t j = k == 2 ? 1 : 2;
    bool used[2][2] = {};
    for (int32_t t = 0; t < 3; ++t) used[x[i][missing[t]]][x[j][missing[t]]] = true;
    for (uint8_t cell = 0; cell < 4; ++cell) {
      const auto bi = static_cast<uint8_t>(cell >> 1);
      const auto bj = static_cast<uint8_t>(cell & 1);
      if (used[bi][bj]) continue;
      out.clear();
      AppendLiteral(out, k + 1, face ? 0 : 1);
      out += " + ";
      AppendLiteral(out, i + 1, bi);
      AppendLiteral(out, j + 1, bj);
      return;
    }
  }
}

}  // namespace

CheckState::CheckState() {
  for (std::string* s : {&CheckText, &PairText, &PairTextA, &PairTextB}) s->reserve(kTextReserve);
}

bool CheckConstraint(CheckState& cs, int32_t line, const int32_t* list, int32_t pattrn,
                     int32_t code) {
  // Code 0 sets no condition and leaves CheckText as it was.
  if (code == 0) return true;
  int32_t n = 0;
  while (n < 8 && list[n] != 0) ++n;
  if (cs.ComboOfInterest && cs.Trace)
    cs.Trace->TraceLine("nstates in CheckConstraint  " + Format("%i", n) + " , " +
                        Format("%i", code));
  // The half may be short by the don't-care slots the line was filled with.
  if (n < pattrn - cs.DCused) return false;

  switch (code) {
    case 1:
    case 4:
      if (!FindGroupOfFour(cs, line, list, n)) return false;
      cs.CheckText = cs.LiteralText[static_cast<size_t>(cs.GroupLiteral[line])];
      return true;
    case 2:
      if (n != 2) return false;
      if (cs.ComboOfInterest && cs.Trace) TraceStates(*cs.Trace, "constr2 states:  ", list);
      if (!TestAdjacent(cs, list[0], list[1])) return false;
      cs.CheckText = cs.PairText;
      return true;
    case 3:
      if (n != 3) return false;
      if (!CoverThreeByPairs(cs, list[0], list[1], list[2])) return false;
      cs.CheckText = cs.PairTextA;
      cs.CheckText += " + ";
      cs.CheckText += cs.PairTextB;
      return true;
    case 5:
      if (n < 3) return false;
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
          if (TestAdjacent(cs, list[i], list[j])) {
            cs.CheckText = cs.PairText;
            return true;
          }
      return false;
    case 6: return CheckConstraint6(cs, list, n);
    case 7:
      ComplementStates(list, cs.MissingStates);
      if (cs.MissingStates[0] == 0 || cs.MissingStates[1] == 0) return false;
      // A 0 as the third slot fails here, since each try includes it. Success proves the L shape
      // that CoverOfTheRest relies on.
      if (!CoverThreeByPairs(cs, cs.MissingStates[0], cs.MissingStates[1], cs.MissingStates[2]))
        return false;
      CoverOfTheRest(cs, cs.MissingStates, cs.CheckText);
      return true;
    case 8: {
      static constexpr int32_t kPairs[6][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2},
                                               {1, 2, 0, 3}, {1, 3, 0, 2}, {2, 3, 0, 1}};
      for (const auto& p : kPairs) {
        if (!TestAdjacent(cs, list[p[0]], list[p[1]])) continue;
        // Saved before the second test, which overwrites PairText. The next split replaces this
        // text, and it is cleared when no split works.
        cs.CheckText = cs.PairText;
        if (TestAdjacent(cs, list[p[2]], list[p[3]])) {
          cs.CheckText += " + ";
          cs.CheckText += cs.PairText;
          return true;
        }
      }
      cs.CheckText.clear();
      return false;
    }
    default: return false;
  }
}

bool FindGroupOfFour(CheckState& cs, int32_t line, const int32_t* list, int32_t n) {
  if (n < 4) return false;
  if (n > 8) n = 8;
  const uint8_t* x[3] = {cs.Xassign1.data(), cs.Xassign2.data(), cs.Xassign3.data()};
  // Combinations go in list order, so the first four slots with a common bit win. An invalid slot
  // ends the whole search instead of being skipped.
  for (int32_t p = 0; p < n; ++p)
    for (int32_t q = p + 1; q < n; ++q)
      for (int32_t r = q + 1; r < n; ++r)
        for (int32_t s = r + 1; s < n; ++s) {
          const int32_t slots[4] = {list[p], list[q], list[r], list[s]};
          for (int32_t slot : slots)
            if (!ValidSlot(slot)) return false;
          for (int32_t v = 0; v < 3; ++v) {
            const uint8_t bit = x[v][slots[0]];
            if (x[v][slots[1]] != bit || x[v][slots[2]] != bit || x[v][slots[3]] != bit) continue;
            cs.GroupLiteral[line] = bit ? v + 2 : v + 6;
            for (int32_t t = 0; t < 4; ++t) cs.GroupStates[t] = slots[t];
            return true;
          }
        }
  return false;
}

bool TestAdjacent(CheckState& cs, int32_t s1, int32_t s2) {
  if (!ValidSlot(s1) || !ValidSlot(s2)) return false;
  cs.PairStates[0] = s1;
  cs.PairStates[1] = s2;
  const bool e1 = cs.Xassign1[s1] == cs.Xassign1[s2];
  const bool e2 = cs.Xassign2[s1] == cs.Xassign2[s2];
  const bool e3 = cs.Xassign3[s1] == cs.Xassign3[s2];
  // Two equal bits suffice: 010 and 011 agree on x1 and x2 and give x1'x2. Three equal bits pass
  // too, so a slot is adjacent to itself.
  if (!((e1 && e2) || (e2 && e3) || (e1 && e3))) return false;
  cs.PairText.clear();
  PairTermText(cs, s1, s2, cs.PairText);
  return true;
}

void PairTermText(const CheckState& cs, int32_t s1, int32_t s2, std::string& out) {
  for (int32_t v = 1; v <= 3; ++v) {
    const uint8_t* x = cs.Xassign(v);
    if (x[s1] == x[s2]) AppendLiteral(out, v, x[s1]);
  }
}

bool CoverThreeByPairs(CheckState& cs, int32_t a, int32_t b, int32_t c) {
  // These are the three ways to cover three slots with two pairs that share one. Codes 000, 001
  // and 011 pass the first try as x1'x2' + x1'x3.
  const int32_t tries[3][4] = {{a, b, b, c}, {a, b, a, c}, {b, c, a, c}};
  for (const auto& t : tries) {
    if (!TestAdjacent(cs, t[0], t[1])) continue;
    cs.PairTextA = cs.PairText;
    if (TestAdjacent(cs, t[2], t[3])) {
      cs.PairTextB = cs.PairText;
      return true;
    }
  }
  return false;
}

bool CheckConstraint6(CheckState& cs, const int32_t* list, int32_t n) {
  if (cs.ComboOfInterest && cs.Trace) {
    TraceStates(*cs.Trace, "states in constraint 6:  ", list);
    cs.Trace->TraceLine("nstates in constraint 6:  " + Format("%i", n));
  }
  // Six slots form this shape when the two slots they leave out are a pair.
  int32_t chosen[2] = {0, 0};
  int32_t found = 0;
  // Seven or eight listed slots leave a 0 in chosen, which TestAdjacent refuses. With more than
  // two left out, the two lowest are tested.
  for (int32_t s = 1; s <= 8 && found < 2; ++s)
    if (!IsListed(s, list, n)) chosen[found++] = s;
  if (cs.ComboOfInterest && cs.Trace)
    cs.Trace->TraceLine(Format("state1 = %d   state2 = %d", chosen[0], chosen[1]));
  if (!TestAdjacent(cs, chosen[0], chosen[1])) return false;
  cs.CheckText = cs.PairText;
  return true;
}

void SlotTermText(const CheckState& cs, int32_t slot, std::string& out) {
  if (!ValidSlot(slot)) return;
  for (int32_t v = 1; v <= 3; ++v) AppendLiteral(out, v, cs.Xassign(v)[slot]);
}

std::string AdjacentTermText(CheckState& cs, const int32_t* list, int32_t p) {
  std::string out;
  if (p <= 0 || list[0] == 0) return out;
  int32_t c = 0;
  // The last match wins, so the order of list decides which neighbour shares the product with p.
  for (int32_t i = 0; i < 8 && list[i] != 0; ++i)
    if (TestAdjacent(cs, list[i], p)) c = list[i];
  if (c != 0) PairTermText(cs, p, c, out);
  return out;
}

void CommonLiteralText(const CheckState& cs, const int32_t* list, std::string& out) {
  if (!ValidSlot(list[0])) return;
  for (int32_t v = 1; v <= 3; ++v) {
    const uint8_t* x = cs.Xassign(v);
    bool same = true;
    // Codes 100 and 101 agree on x1 and x2 and append x1x2'; the scan ends at the first 0.
    for (int32_t i = 1; i < 8 && ValidSlot(list[i]); ++i) same = same && x[list[i]] == x[list[0]];
    if (same) AppendLiteral(out, v, x[list[0]]);
  }
}

}  // namespace ormelo
