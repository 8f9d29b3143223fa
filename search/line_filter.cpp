// A quick verdict on whether a triple with unique codes can pass its three
// line checks, on Bitwords alone: most triples are turned away here, and
// only the rest go through CheckLine, which builds the texts. It must never
// turn away a triple that CheckLine would pass; shapes whose answer depends
// on which group or pair CheckLine happens to find first are left undecided.
#include <array>
#include <bit>

#include "search/search_work.h"

namespace ormelo {

namespace {

// std::popcount is a library call without a popcnt target; Bitwords have 8 bits.
constexpr auto kByteCounts = [] {
  std::array<uint8_t, 256> counts{};
  for (uint32_t i = 0; i < 256; ++i) counts[i] = static_cast<uint8_t>(std::popcount(i));
  return counts;
}();

int32_t Count(uint32_t bits) { return kByteCounts[bits & 0xFFu]; }

uint32_t Lowest(uint32_t bits, int32_t n) {
  uint32_t out = 0;
  for (int32_t i = 0; i < n && bits != 0; ++i) {
    out |= bits & (0u - bits);
    bits &= bits - 1;
  }
  return out;
}

// The twelve pairs of slots whose codes differ in one bit.
struct Edges {
  uint32_t e[12];

  Edges(uint32_t x1, uint32_t x2, uint32_t x3) {
    const uint32_t n1 = ~x1 & 0xFFu;
    const uint32_t n2 = ~x2 & 0xFFu;
    const uint32_t n3 = ~x3 & 0xFFu;
    const uint32_t list[12] = {x2 & x3, x2 & n3, n2 & x3, n2 & n3,   // across x1
                               x1 & x3, x1 & n3, n1 & x3, n1 & n3,   // across x2
                               x1 & x2, x1 & n2, n1 & x2, n1 & n2};  // across x3
    for (int i = 0; i < 12; ++i) e[i] = list[i];
  }
  bool Is(uint32_t pair) const {
    for (uint32_t edge : e)
      if (edge == pair) return true;
    return false;
  }
  int32_t Within(uint32_t bits) const {
    int32_t n = 0;
    for (uint32_t edge : e) n += (bits & edge) == edge ? 1 : 0;
    return n;
  }
};

// Some state variable is the same on four slots of the half.
bool HoldsGroup(uint32_t bits, const uint32_t x[3]) {
  if (Count(bits) < 4) return false;
  for (int32_t v = 0; v < 3; ++v)
    if (Count(bits & x[v]) >= 4 || Count(bits & ~x[v] & 0xFFu) >= 4) return true;
  return false;
}

// CheckConstraint's answer for a half given as a Bitword (its list holds
// the slots in ascending order), with the count already checked; groups of
// four are HoldsGroup's.
bool ShapeHolds(int32_t code, uint32_t bits, const Edges& edges) {
  const int32_t n = Count(bits);
  switch (code) {
    case 2: return n == 2 && edges.Is(bits);
    case 3: return n == 3 && edges.Within(bits) >= 2;
    case 5: return n >= 3 && edges.Within(bits) >= 1;
    case 6: {
      const uint32_t rest = ~bits & 0xFFu;
      return Count(rest) >= 2 && edges.Is(Lowest(rest, 2));
    }
    case 7: {
      const uint32_t rest = ~bits & 0xFFu;
      return Count(rest) >= 3 && edges.Within(Lowest(rest, 3)) >= 2;
    }
    case 8: {
      if (n < 4) return false;
      const uint32_t four = Lowest(bits, 4);
      for (uint32_t edge : edges.e)
        if ((four & edge) == edge && edges.Is(four ^ edge)) return true;
      return false;
    }
    default: return false;
  }
}

bool HalfMayPass(LineTest::Half kind, uint8_t code, uint8_t bits, const Edges& edges) {
  switch (kind) {
    case LineTest::Fail: return false;
    case LineTest::Shape: return ShapeHolds(code, bits, edges);
    default: return true;  // groups of four are looked at first
  }
}

// How CheckConstraint treats a half of the line combo.
LineTest::Half ShapeKind(int32_t code, int32_t count, int32_t pattrn, int32_t dcUsed) {
  if (count < pattrn - dcUsed || code < 1 || code > 8) return LineTest::Fail;
  return code == 1 || code == 4 ? LineTest::Group : LineTest::Shape;
}

}  // namespace

void PrepareLineTests(SearchState& ws) {
  SearchWork& w = Work(ws);
  for (int32_t i = 0; i < w.LineComboCount; ++i) {
    const LineCombo& e = w.LineCombos[i];
    const PatternRecord& r = LookupPattern(e.pattern);
    LineTest& t = w.LineTests[i];
    t.Bits0 = static_cast<uint8_t>(e.Bitword0);
    t.Bits1 = static_cast<uint8_t>(e.Bitword1);
    t.Code0 = static_cast<uint8_t>(e.const0 >= 1 && e.const0 <= 8 ? e.const0 : 0);
    t.Code1 = static_cast<uint8_t>(e.const1 >= 1 && e.const1 <= 8 ? e.const1 : 0);

    // A group of four meets the line's own four slots in 0, 2 or 4 slots.
    bool self = true;
    const auto own = static_cast<uint32_t>(e.Xassign);
    if (e.const0 == 1) self = Count(own & t.Bits0) % 2 == 0;
    if (e.const1 == 1) self = self && Count(own & t.Bits1) % 2 == 0;

    if (r.pattrn0 == 8) {
      t.Half0 = LineTest::Pass;
    } else if (e.const0 >= 101) {
      switch (e.const0) {
        case 125:
        case 126:
        case 134:
        case 136:
        case 149: t.Half0 = LineTest::Undecided; break;
        default: t.Half0 = LineTest::Fail; break;  // 140 among them: it never holds
      }
    } else if (e.const0 > 0) {
      t.Half0 = ShapeKind(e.const0, Count(t.Bits0), r.pattrn0, e.DCused);
    } else {
      t.Half0 = LineTest::Pass;
    }
    t.Half1 =
        e.const1 > 0 ? ShapeKind(e.const1, Count(t.Bits1), r.pattrn1, e.DCused) : LineTest::Pass;
    t.Dead = !self || t.Half0 == LineTest::Fail || t.Half1 == LineTest::Fail;
    w.FilterKey[i] = static_cast<uint16_t>(t.Dead ? 256 : e.Xassign);
  }
}

bool MayPassLines(const SearchWork& w, int32_t l1, int32_t l2, int32_t l3, int32_t x1, int32_t x2,
                  int32_t x3) {
  const uint32_t x[3] = {static_cast<uint32_t>(x1), static_cast<uint32_t>(x2),
                         static_cast<uint32_t>(x3)};
  const LineTest* tests[3] = {&w.LineTests[l1], &w.LineTests[l2], &w.LineTests[l3]};
  // Groups of four need no pairs: the lines are looked at with those first.
  for (const LineTest* t : tests) {
    if (t->Dead) return false;
    if (t->Half0 == LineTest::Group && !HoldsGroup(t->Bits0, x)) return false;
    if (t->Half1 == LineTest::Group && !HoldsGroup(t->Bits1, x)) return false;
  }
  const Edges edges(x[0], x[1], x[2]);
  for (const LineTest* t : tests) {
    if (!HalfMayPass(t->Half0, t->Code0, t->Bits0, edges) ||
        !HalfMayPass(t->Half1, t->Code1, t->Bits1, edges))
      return false;
  }
  return true;
}

}  // namespace ormelo
