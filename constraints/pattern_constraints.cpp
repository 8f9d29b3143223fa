/*
 * Tests shapes that the single-half checks cannot express, such as a group of four plus a slot
 * that the other half must share. CheckPatternConstraint dispatches on the code, and the checks
 * build CheckText piece by piece from FindGroupOfFour, TestAdjacent and SlotTermText. They share
 * GroupStates, PairStates and PairText in CheckState, so the order of calls matters and values
 * needed later are copied first. A refused shape can leave half a text behind, so CheckText counts
 * only after true.
 */
#include "constraints/constraints.h"
#include "text/text_forms.h"
#include "text/trace.h"
#include "text/trace_markers.h"

namespace ormelo {

namespace {

// Shapes that tie the two halves together, or mix a group of four with a
// pair; each belongs to one catalogue record (code = 100 + its index).

bool TracingTrial(const CheckState& cs) { return cs.ComboOfInterest && cs.Trace != nullptr; }

// Prints whatever PairStates holds now, so it must run before the next pair test. Callers check
// TracingTrial first, because Trace is used without a null test.
void TracePair(CheckState& cs, const char* prefix) {
  std::string line = prefix;
  for (int32_t s : cs.PairStates) {
    line += StateLetter(s);
    line += ' ';
  }
  cs.Trace->TraceLine(line);
}

// Meaningful only after FindGroupOfFour has succeeded for this same line; a failed call leaves the
// former literal in place.
const std::string& GroupText(const CheckState& cs, int32_t line) {
  return cs.LiteralText[static_cast<size_t>(cs.GroupLiteral[line])];
}

bool Check125(CheckState& cs, int32_t line, const int32_t* half0, const int32_t* half1) {
  if (!FindGroupOfFour(cs, line, half0, 5)) return false;
  cs.CheckText = GroupText(cs, line);
  const int32_t e = FirstOutsideGroup(half0, cs.GroupStates);
  // The slot left over from the group must belong to the other half's pair, so that one pair
  // product covers both. With group 1, 2, 3, 4 and leftover 6, half1 may be 6, 8 or 8, 6 if those
  // two are adjacent.
  if (e != half1[0] && e != half1[1]) return false;
  if (!TestAdjacent(cs, half1[0], half1[1])) return false;
  cs.CheckText += " + ";
  cs.CheckText += cs.PairText;
  return true;
}

bool Check126(CheckState& cs, int32_t line, const int32_t* half0) {
  if (!FindGroupOfFour(cs, line, half0, 6)) return false;
  cs.CheckText = GroupText(cs, line);
  if (!TwoOutsideGroup(half0, cs.GroupStates, cs.PairStates)) return false;
  if (!TestAdjacent(cs, cs.PairStates[0], cs.PairStates[1])) return false;
  cs.CheckText += " + ";
  cs.CheckText += cs.PairText;
  return true;
}

bool Check134(CheckState& cs, int32_t line, const int32_t* half0, const int32_t* half1) {
  if (!FindGroupOfFour(cs, line, half0, 5)) return false;
  const int32_t e = FirstOutsideGroup(half0, cs.GroupStates);
  if (e != half1[0]) return false;
  cs.CheckText = GroupText(cs, line);
  cs.CheckText += " + ";
  // The leftover slot gets its whole code as a product of three literals, since it has no partner
  // here to drop a variable.
  SlotTermText(cs, e, cs.CheckText);
  return true;
}

bool Check136(CheckState& cs, int32_t line, const int32_t* half0, const int32_t* half1) {
  if (!FindGroupOfFour(cs, line, half0, 4)) return false;
  // The second search overwrites GroupStates, so the first group is kept here to check that both
  // halves hold the same four slots.
  int32_t group0[4];
  for (int32_t i = 0; i < 4; ++i) group0[i] = cs.GroupStates[i];
  if (!FindGroupOfFour(cs, line, half1, 4)) return false;
  if (CountShared(group0, 4, cs.GroupStates, 4) != 4) return false;

  if (!TwoOutsideGroup(half0, cs.GroupStates, cs.PairStates)) return false;
  if (TracingTrial(cs)) TracePair(cs, "first two states in 136:  ");
  if (!TestAdjacent(cs, cs.PairStates[0], cs.PairStates[1])) return false;
  // Copied because the next TwoOutsideGroup reuses PairStates; the final text is built from this
  // first pair.
  const int32_t pair0[2] = {cs.PairStates[0], cs.PairStates[1]};

  if (!TwoOutsideGroup(half1, cs.GroupStates, cs.PairStates)) return false;
  if (TracingTrial(cs)) TracePair(cs, "other two states in 136:  ");
  if (!TestAdjacent(cs, cs.PairStates[0], cs.PairStates[1])) return false;

  cs.CheckText = GroupText(cs, line);
  cs.CheckText += " + ";
  PairTermText(cs, pair0[0], pair0[1], cs.CheckText);
  return true;
}

bool Check140(CheckState& cs, int32_t line, const int32_t* half0, const int32_t* half1) {
  // Code 11 names no shape, so this shape is never accepted; the steps
  // behind it presume a group and a pair found by that call.
  if (!CheckConstraint(cs, line, half0, 5, 11)) return false;
  const int32_t n1 = CountStates(half1);
  for (int32_t s : cs.GroupStates) {
    if (s == 0) break;
    if (!IsListed(s, half1, n1)) return false;
  }
  if (!TestAdjacent(cs, cs.PairStates[0], cs.PairStates[1])) return false;
  cs.CheckText += " + ";
  cs.CheckText += cs.PairText;
  return true;
}

bool Check149(CheckState& cs, const int32_t* half0, const int32_t* half1) {
  static constexpr int32_t kPositions[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  int32_t a = 0;
  int32_t b = 0;
  // The first adjacent pair wins. For half0 = 2, 5, 7 with 2 and 5 not adjacent but 2 and 7
  // adjacent, a = 2, b = 7 and the extra slot is 5, which half1 must then start with.
  for (const auto& p : kPositions) {
    if (TestAdjacent(cs, half0[p[0]], half0[p[1]])) {
      a = half0[p[0]];
      b = half0[p[1]];
      break;
    }
  }
  if (a == 0) {
    if (TracingTrial(cs)) cs.Trace->TraceLine(marks::kPair49Fails);
    return false;
  }
  cs.PairStates[0] = a;
  cs.PairStates[1] = b;
  cs.CheckText = cs.PairText;
  if (TracingTrial(cs)) {
    TraceStates(*cs.Trace, "States0 for patt 49: ", half0);
    cs.Trace->TraceLine("BlcokStates2 for patt 49 : " + Format("%i", a) + " " + Format("%i", b));
  }
  int32_t e = 0;
  for (int32_t i = 0; i < 3; ++i)
    if (half0[i] != a && half0[i] != b) e = half0[i];
  if (e == 0) return false;
  if (TracingTrial(cs)) cs.Trace->TraceLine("extra: " + std::string(StateLetter(e)));
  if (e != half1[0]) {
    if (TracingTrial(cs)) cs.Trace->TraceLine(marks::kPair49Fails);
    return false;
  }
  cs.CheckText += " + ";
  SlotTermText(cs, e, cs.CheckText);
  return true;
}

}  // namespace

// A code without a case here is refused, whereas CheckConstraint accepts code 0.
bool CheckPatternConstraint(CheckState& cs, int32_t code, int32_t line, const int32_t* half0,
                            const int32_t* half1) {
  switch (code) {
    case 125: return Check125(cs, line, half0, half1);
    case 126: return Check126(cs, line, half0);
    case 134: return Check134(cs, line, half0, half1);
    case 136: return Check136(cs, line, half0, half1);
    case 140: return Check140(cs, line, half0, half1);
    case 149: return Check149(cs, half0, half1);
    default: return false;
  }
}

}  // namespace ormelo
