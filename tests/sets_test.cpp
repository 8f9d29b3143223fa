/*
 * Checks the slot-set helpers against small hand-worked cases: tables of four-slot combinations
 * and index triples, then operations on zero-padded lists of slots 1 to 8. A test may refill one
 * table several times, so each build has to set its own count. The list helpers take raw pointers
 * and see zeros as empty places.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sets/sets.h"

namespace ormelo {
namespace {

StateList L(std::initializer_list<int32_t> slots) {
  // Value-initialising puts zeros behind the given slots, which is the padding the helpers expect.
  StateList list{};
  size_t i = 0;
  for (int32_t s : slots) list[i++] = s;
  return list;
}

TEST(Combinations, SlotCombosInLexicographicOrder) {
  auto table = std::make_unique<SlotComboTable>();
  // The marker shows that a build for zero slots succeeds without writing the first entry.
  table->entry[0][0] = -7;
  EXPECT_TRUE(BuildSlotCombos(*table, 0));
  EXPECT_EQ(table->entry[0][0], -7);

  ASSERT_TRUE(BuildSlotCombos(*table, 8));
  const auto& e = table->entry;
  EXPECT_EQ((std::array{e[0][0], e[0][1], e[0][2], e[0][3]}), (std::array{1, 2, 3, 4}));
  EXPECT_EQ((std::array{e[1][0], e[1][1], e[1][2], e[1][3]}), (std::array{1, 2, 3, 5}));
  // Choosing 4 of 8 slots gives 70 rows, so row 69 is the last.
  EXPECT_EQ((std::array{e[69][0], e[69][1], e[69][2], e[69][3]}), (std::array{5, 6, 7, 8}));
  for (int i = 1; i < 70; ++i)
    EXPECT_LT((std::array{e[i - 1][0], e[i - 1][1], e[i - 1][2], e[i - 1][3]}),
              (std::array{e[i][0], e[i][1], e[i][2], e[i][3]}));
}

TEST(Combinations, TriplesAreCutAtTheCapacity) {
  auto t = std::make_unique<LcomboTable>();
  BuildLcombos(*t, 2);
  EXPECT_EQ(t->LcomboCount, 0);
  BuildLcombos(*t, 4);
  ASSERT_EQ(t->LcomboCount, 4);
  const int32_t want[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ((std::array{t->a[i], t->b[i], t->c[i]}),
              (std::array{want[i][0], want[i][1], want[i][2]}));
  BuildLcombos(*t, 100);
  EXPECT_EQ(t->LcomboCount, 161700);
  BuildLcombos(*t, 150);
  ASSERT_EQ(t->LcomboCount, MaxLcombos);
  // In lexicographic order over 150 items, 159216 triples start below 16 and 4773 more have 16
  // followed by a number below 60; {16, 60, 69} is the ninth after those, the 163998th in all.
  const int32_t last = MaxLcombos - 1;
  EXPECT_EQ((std::array{t->a[last], t->b[last], t->c[last]}), (std::array{16, 60, 69}));
}

TEST(StateSets, CountingAndMembership) {
  const StateList a = L({1, 3, 5, 7});
  const StateList b = L({3, 4, 5});
  EXPECT_EQ(CountStates(a.data()), 4);
  EXPECT_EQ(GetOverlap(a.data(), b.data()), 2);
  EXPECT_EQ(CountCommon(a.data(), L({2, 4}).data()), 0);
  EXPECT_TRUE(IsListed(5, b.data(), 3));
  EXPECT_FALSE(IsListed(5, b.data(), 2));
  EXPECT_FALSE(IsListed(0, L({}).data(), 8));  // zeros are not slots

  EXPECT_EQ(FirstNotListed(a.data(), b.data()), 1);
  EXPECT_EQ(FirstNotListed(L({3, 5}).data(), b.data()), 0);
  EXPECT_EQ(FirstNotListed(L({0, 6}).data(), L({}).data()), 6);

  LineCollector sink;
  EXPECT_EQ(CountCommon(a.data(), L({2, 4}).data(), &sink), 0);
  EXPECT_EQ(sink.lines, std::vector<std::string>{"overlaps:   0  "});
}

TEST(StateSets, GroupsAndComplements) {
  const int32_t group[4] = {1, 2, 3, 4};
  EXPECT_EQ(FirstOutsideGroup(L({2, 6, 1, 7}).data(), group), 6);
  EXPECT_EQ(FirstOutsideGroup(L({2, 1}).data(), group), 0);

  int32_t pair[2] = {-1, -1};
  EXPECT_TRUE(TwoOutsideGroup(L({1, 6, 2, 3, 4, 8}).data(), group, pair));
  EXPECT_EQ(pair[0], 6);
  EXPECT_EQ(pair[1], 8);
  // Resetting the second place shows that a failed call still stores the one slot it found and
  // leaves the other place alone.
  pair[1] = -1;
  EXPECT_FALSE(TwoOutsideGroup(L({1, 2, 5, 3}).data(), group, pair));
  EXPECT_EQ(pair[0], 5);
  EXPECT_EQ(pair[1], -1);

  int32_t missing[4];
  ComplementStates(L({2, 4, 6, 7, 8}).data(), missing);
  EXPECT_EQ((std::array{missing[0], missing[1], missing[2], missing[3]}), (std::array{1, 3, 5, 0}));
  ComplementStates(L({1, 2, 3, 4}).data(), missing);
  EXPECT_EQ((std::array{missing[0], missing[1], missing[2], missing[3]}), (std::array{5, 6, 7, 0}));

  const int32_t other[4] = {5, 6, 7, 8};
  const int32_t shuffled[4] = {4, 3, 2, 1};
  EXPECT_EQ(CountShared(group, 4, shuffled, 4), 4);
  EXPECT_EQ(CountShared(group, 4, other, 4), 0);

  StateList list{};
  // Bit b stands for slot b + 1, so 0xFC, with bits 2 to 7 set, lists slots 3 to 8.
  ListFromBitword(0xFC, list.data());
  EXPECT_EQ(list, L({3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace ormelo
