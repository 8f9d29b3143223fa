/*
 * Pins down the pattern catalogue: some records are compared field by field with literal values,
 * then rules that hold across the whole index range are checked.
 */
#include <gtest/gtest.h>

#include <climits>

#include "patterns/patterns.h"

namespace ormelo {
namespace {

bool Same(const PatternRecord& r, PatternRecord e) {
  return r.cost == e.cost && r.pattrn0 == e.pattrn0 && r.const0 == e.const0 &&
         r.pattrn1 == e.pattrn1 && r.const1 == e.const1 && r.overlap == e.overlap;
}

TEST(Patterns, LookupAndDefault) {
  EXPECT_TRUE(Same(LookupPattern(1), {0, 8, 0, 0, 0, 0}));
  EXPECT_TRUE(Same(LookupPattern(13), {4, 6, 6, 4, 1, 4}));
  EXPECT_TRUE(Same(LookupPattern(16), {5, 5, 0, 4, 1, 4}));
  EXPECT_TRUE(Same(LookupPattern(36), {7, 6, 136, 6, 0, 4}));
  EXPECT_TRUE(Same(LookupPattern(60), {9, 4, 1, 3, 3, 3}));
  // Compares addresses, so an index outside 1..60 must yield the default record itself, not an
  // equal copy.
  for (int32_t outside : {0, 61, -1, INT_MIN, INT_MAX})
    EXPECT_EQ(&LookupPattern(outside), &DefaultPattern()) << outside;
  EXPECT_TRUE(Same(DefaultPattern(), {0, 8, 0, 8, 0, 8}));
}

TEST(Patterns, CatalogueInvariants) {
  for (int32_t i = 1; i <= kPatternCount; ++i) {
    const PatternRecord& r = LookupPattern(i);
    // Index order is also cost order, with ties allowed; record 1 has no neighbour below it to
    // compare with.
    if (i > 1) {
      EXPECT_GE(r.cost, LookupPattern(i - 1).cost) << i;
    }
    EXPECT_LE(r.pattrn1, r.pattrn0) << i;
    EXPECT_GE(r.pattrn0, 1) << i;
    // Record-specific shapes carry 100 + their own index.
    if (r.const0 > 100) {
      EXPECT_EQ(r.const0, 100 + i);
    }
    EXPECT_LE(r.const1, 7) << i;
  }
}

}  // namespace
}  // namespace ormelo
