/*
 * Checks which sets of three-bit codes the constraint checks accept and which sum-of-products text
 * they leave behind. A test writes codes into slots of one CheckState, passes zero-padded slot
 * lists to CheckConstraint or CheckPatternConstraint, and reads the verdict, CheckText, the
 * recorded pair or group and the trace. Codes, recorded pairs and flags last for a whole test, so
 * the order of calls within one matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constraints/constraints.h"
#include "text/text_forms.h"

namespace ormelo {
namespace {

// Codes are written x1 x2 x3, one per slot from slot 1 on.
class Shapes : public ::testing::Test {
 protected:
  Shapes() {
    for (size_t i = 0; i < kLiteralTexts.size(); ++i) cs.LiteralText[i] = kLiteralTexts[i];
    cs.Trace = &trace;
  }

  // Rewrites slots 1 to codes.size() and leaves later slots as they were. The first character goes
  // to Xassign1, so "011" means x1 = 0, x2 = 1, x3 = 1.
  void Codes(std::vector<std::string> codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
      cs.Xassign1[i + 1] = codes[i][0] == '1';
      cs.Xassign2[i + 1] = codes[i][1] == '1';
      cs.Xassign3[i + 1] = codes[i][2] == '1';
    }
  }

  // Entries not given stay 0, the mark of an empty entry, so slot numbers have to start at 1.
  static StateList L(std::initializer_list<int32_t> slots) {
    StateList list{};
    size_t i = 0;
    for (int32_t s : slots) list[i++] = s;
    return list;
  }

  CheckState cs;
  LineCollector trace;
};

struct ShapeCase {
  const char* name;
  std::vector<std::string> codes;  // slots 1.. in list order
  int32_t code;
  int32_t pattrn;
  bool accepted;
  const char* text;  // CheckText when accepted
};

TEST_F(Shapes, CheckConstraintCodes) {
  // The texts follow from the codes: 000, 001, 011 gives x1'x2' for the first two and x1'x3 for
  // the last two, while 000, 011, 101 differ pairwise in two bits and leave nothing to join.
  const ShapeCase cases[] = {
      {"pair", {"000", "001"}, 2, 2, true, "x1'x2'"},
      {"pair wants exactly two", {"000", "001", "011"}, 2, 2, false, ""},
      {"group on x1", {"100", "101", "110", "111"}, 1, 4, true, "x1"},
      {"group on x3 = 0", {"000", "010", "100", "110"}, 1, 4, true, "x3'"},
      {"no group", {"000", "011", "101", "110"}, 1, 4, false, ""},
      {"group needs the first slot", {"011", "001", "111", "101", "000"}, 4, 5, true, "x3"},
      {"L of three", {"000", "001", "011"}, 3, 3, true, "x1'x2' + x1'x3"},
      {"three apart", {"000", "011", "101"}, 3, 3, false, ""},
      {"first adjacent pair", {"000", "011", "101", "001"}, 5, 3, true, "x1'x2'"},
      {"two pairs", {"000", "111", "001", "110"}, 8, 4, true, "x1'x2' + x1x2"},
      {"no two pairs", {"000", "011", "101", "110"}, 8, 4, false, ""},
      {"unknown code", {"000", "001"}, 9, 2, false, ""},
      {"code 11 is unknown too", {"000", "001", "011", "111", "110"}, 11, 5, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Codes(c.codes);
    StateList list{};
    for (size_t i = 0; i < c.codes.size(); ++i) list[i] = static_cast<int32_t>(i + 1);
    // An accepted case passes only if the check wrote CheckText itself. In the call, pattrn comes
    // before code, the reverse of the table.
    cs.CheckText = "stale";
    EXPECT_EQ(CheckConstraint(cs, 1, list.data(), c.pattrn, c.code), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(cs.CheckText, c.text);
    }
  }
}

TEST_F(Shapes, CheckConstraintEdges) {
  Codes({"000", "001", "011", "111", "110", "100", "101", "010"});
  EXPECT_TRUE(CheckConstraint(cs, 1, L({}).data(), 8, 0));
  EXPECT_TRUE(trace.lines.empty());

  // Short by the don't-care slots the line may use.
  cs.DCused = 1;
  // Three slots plus one don't-care make 4, short of the 5 asked for; with two they make 5. The
  // list is the same both times, so the count alone decides.
  EXPECT_FALSE(CheckConstraint(cs, 1, L({1, 2, 3}).data(), 5, 5));
  cs.DCused = 2;
  EXPECT_TRUE(CheckConstraint(cs, 1, L({1, 2, 3}).data(), 5, 5));
  cs.DCused = 0;

  EXPECT_EQ(cs.GroupLiteral[2], 0);
  // Slots 4 to 7 are 111, 110, 100, 101 and share x1. The second argument picks the GroupLiteral
  // entry, and GroupStates takes the slot numbers from the list.
  EXPECT_TRUE(CheckConstraint(cs, 2, L({4, 5, 6, 7}).data(), 4, 1));
  EXPECT_EQ(cs.GroupLiteral[2], 2);
  EXPECT_EQ((std::array{cs.GroupStates[0], cs.GroupStates[3]}), (std::array{4, 7}));

  // Code 5 records the pair it accepted.
  Codes({"000", "011", "101", "001"});
  EXPECT_TRUE(CheckConstraint(cs, 1, L({1, 2, 3, 4}).data(), 3, 5));
  EXPECT_EQ((std::array{cs.PairStates[0], cs.PairStates[1]}), (std::array{1, 4}));
  // An empty entry among the first four never forms a pair.
  cs.CheckText = "stale";
  // Slots 1 and 4 are adjacent, which leaves 011 with the 0 entry. The refusal also clears the old
  // text.
  EXPECT_FALSE(CheckConstraint(cs, 1, L({1, 4, 2}).data(), 3, 8));
  EXPECT_EQ(cs.CheckText, "");
}

TEST_F(Shapes, CodeSevenCoversTheComplementOfAnL) {
  // Missing slots 1, 2, 3 coded 000, 001, 011: the rest is x1 + x2x3'.
  Codes({"000", "001", "011", "010", "100", "101", "110", "111"});
  EXPECT_TRUE(CheckConstraint(cs, 1, L({4, 5, 6, 7, 8}).data(), 5, 7));
  EXPECT_EQ(cs.CheckText, "x1 + x2x3'");
  Codes({"000", "011", "101", "001", "010", "100", "110", "111"});
  // Now the missing slots are 000, 011 and 101, no two adjacent, so no L is left out; the next
  // list leaves out one slot instead of three.
  EXPECT_FALSE(CheckConstraint(cs, 1, L({4, 5, 6, 7, 8}).data(), 5, 7));
  EXPECT_FALSE(CheckConstraint(cs, 1, L({1, 2, 3, 4, 5, 6, 7}).data(), 5, 7));
}

TEST_F(Shapes, ConstraintSixTestsTheTwoSlotsLeftOut) {
  Codes({"000", "001", "011", "010", "100", "101", "110", "111"});
  EXPECT_TRUE(CheckConstraint(cs, 1, L({1, 2, 3, 4, 5, 6}).data(), 6, 6));
  EXPECT_EQ(cs.CheckText, "x1x2");                                           // slots 7 and 8
  EXPECT_FALSE(CheckConstraint(cs, 1, L({1, 2, 3, 4, 5, 8}).data(), 6, 6));  // 101 and 110
  EXPECT_FALSE(CheckConstraint(cs, 1, L({2, 3, 4, 5, 7, 8}).data(), 6, 6));  // 000 and 101
}

TEST_F(Shapes, AdjacencyAndTexts) {
  Codes({"100", "000", "101", "000", "111"});
  EXPECT_TRUE(TestAdjacent(cs, 2, 4));  // equal codes count as adjacent
  EXPECT_EQ(cs.PairText, "x1'x2'x3'");
  // The mark shows that slot 0 is turned away before the pair is stored, whereas the failed
  // comparison of 2 and 5 below still stores its pair.
  cs.PairStates[0] = -1;
  EXPECT_FALSE(TestAdjacent(cs, 0, 1));
  EXPECT_EQ(cs.PairStates[0], -1);
  EXPECT_FALSE(TestAdjacent(cs, 2, 5));
  EXPECT_EQ((std::array{cs.PairStates[0], cs.PairStates[1]}), (std::array{2, 5}));

  // The term x1x3 fits 111 but not 100, so the pair need not be adjacent here; a last argument of
  // 0 or an empty entry gives an empty text.
  EXPECT_EQ(AdjacentTermText(cs, L({1, 5}).data(), 3), "x1x3");
  EXPECT_EQ(AdjacentTermText(cs, L({1, 5}).data(), 0), "");
  EXPECT_EQ(AdjacentTermText(cs, L({0, 5}).data(), 3), "");

  std::string text;
  SlotTermText(cs, 3, text);
  EXPECT_EQ(text, "x1x2'x3");
  text.clear();
  CommonLiteralText(cs, L({1, 3}).data(), text);
  EXPECT_EQ(text, "x1x2'");
}

struct PatternCase {
  const char* name;
  int32_t code;
  StateList half0;
  StateList half1;
  bool accepted;
  const char* text;
};

TEST_F(Shapes, PatternSpecificShapes) {
  // Slots 1..5 coded 001, 100, 101, 110, 111; slots 6..8 the rest.
  const std::vector<std::string> five = {"001", "100", "101", "110", "111", "000", "010", "011"};
  // Slots 2 to 5 form the group x1 and slot 1, 001, is the extra one. For 125, half 1 pairs it
  // with 101, giving x2'x3; for 134, half 1 holds it alone, so its full term x1'x2'x3 is added.
  const PatternCase cases[] = {
      {"125 group plus pair", 125, L({1, 2, 3, 4, 5}), L({1, 3}), true, "x1 + x2'x3"},
      {"125 extra slot not in half 1", 125, L({1, 2, 3, 4, 5}), L({3, 4}), false, ""},
      {"134 extra slot alone", 134, L({1, 2, 3, 4, 5}), L({1}), true, "x1 + x1'x2'x3"},
      {"134 wrong extra slot", 134, L({1, 2, 3, 4, 5}), L({3}), false, ""},
      {"140 is never accepted", 140, L({1, 2, 3, 4, 5, 6, 7}), L({1, 2, 3, 4, 5}), false, ""},
      {"154 has no shape", 154, L({1, 2, 3, 4, 5}), L({1}), false, ""},
  };
  Codes(five);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckPatternConstraint(cs, c.code, 1, c.half0.data(), c.half1.data()), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(cs.CheckText, c.text);
    }
  }

  Codes({"000", "001", "100", "101", "110", "111", "010", "011"});
  EXPECT_TRUE(CheckPatternConstraint(cs, 126, 1, L({1, 2, 3, 4, 5, 6}).data(), L({}).data()));
  EXPECT_EQ(cs.CheckText, "x2' + x1x2");

  Codes({"100", "101", "110", "111", "000", "001", "010", "011"});
  EXPECT_TRUE(CheckPatternConstraint(cs, 136, 1, L({1, 2, 3, 4, 5, 6}).data(),
                                     L({1, 2, 3, 4, 7, 8}).data()));
  EXPECT_EQ(cs.CheckText, "x1 + x1'x2'");
  EXPECT_FALSE(CheckPatternConstraint(cs, 136, 1, L({1, 2, 3, 4, 5, 6}).data(),
                                      L({1, 2, 3, 5, 7, 8}).data()));

  Codes({"000", "011", "001"});
  EXPECT_TRUE(CheckPatternConstraint(cs, 149, 1, L({1, 2, 3}).data(), L({2}).data()));
  EXPECT_EQ(cs.CheckText, "x1'x2' + x1'x2x3");
  // With 001 taken alone, 000 and 011 remain and are not adjacent, so there is no pair for the
  // first term.
  EXPECT_FALSE(CheckPatternConstraint(cs, 149, 1, L({1, 2, 3}).data(), L({3}).data()));
}

TEST_F(Shapes, TrialTraceOnlyWhenTheTrialIsOfInterest) {
  Codes({"000", "011", "001"});
  EXPECT_FALSE(CheckPatternConstraint(cs, 149, 1, L({1, 2, 3}).data(), L({3}).data()));
  EXPECT_TRUE(trace.lines.empty());

  // Same call as above: the flag changes what is traced, not the verdict.
  cs.ComboOfInterest = true;
  EXPECT_FALSE(CheckPatternConstraint(cs, 149, 1, L({1, 2, 3}).data(), L({3}).data()));
  EXPECT_EQ(trace.lines.back(), "Constraint5 fails @ 437");
  trace.lines.clear();
  EXPECT_FALSE(CheckConstraint(cs, 1, L({1, 2, 3}).data(), 2, 2));
  EXPECT_EQ(trace.lines, std::vector<std::string>{"nstates in CheckConstraint  3 , 2"});
}

}  // namespace
}  // namespace ormelo
