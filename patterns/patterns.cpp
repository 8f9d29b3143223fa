/*
 * Looks up pattern records by index in a fixed table, with one fallback record for every index
 * outside it. Both functions return references to constexpr data, which stay valid for the whole
 * run. Row order matters: const0 codes from 101 up repeat the row's own index counted from 1, so
 * inserting or moving a row breaks them.
 */
#include "patterns/patterns.h"

namespace ormelo {

namespace {

// Sorted by cost. const0 codes of 101 and above are 100 + the record's own
// index and name a shape checked for that record alone.
constexpr PatternRecord kPatternTable[kPatternCount] = {
    {0, 8, 0, 0, 0, 0},   {0, 4, 1, 4, 0, 4},   {2, 2, 2, 2, 0, 2}, {2, 4, 1, 0, 0, 0},
    {2, 6, 6, 6, 0, 6},   {2, 8, 0, 4, 1, 4},   {3, 1, 0, 1, 0, 1}, {3, 2, 2, 0, 0, 0},
    {3, 7, 0, 7, 0, 7},   {3, 8, 0, 6, 6, 6},   {4, 1, 0, 0, 0, 0}, {4, 5, 7, 5, 0, 5},
    {4, 6, 6, 4, 1, 4},   {4, 8, 0, 2, 2, 2},   {4, 8, 0, 7, 0, 7}, {5, 5, 0, 4, 1, 4},
    {5, 7, 0, 6, 6, 6},   {5, 8, 0, 1, 0, 1},   {5, 8, 0, 5, 7, 5}, {6, 3, 3, 3, 0, 3},
    {6, 4, 8, 4, 0, 4},   {6, 4, 1, 2, 2, 2},   {6, 4, 1, 4, 1, 0}, {6, 4, 1, 4, 1, 2},
    {6, 5, 125, 2, 2, 2}, {6, 6, 126, 2, 2, 2}, {6, 6, 6, 0, 0, 0}, {7, 3, 5, 3, 0, 3},
    {7, 4, 1, 1, 0, 1},   {7, 4, 1, 2, 2, 0},   {7, 4, 1, 2, 2, 1}, {7, 4, 1, 2, 2, 2},
    {7, 5, 4, 0, 0, 0},   {7, 5, 134, 1, 0, 1}, {7, 6, 6, 5, 0, 5}, {7, 6, 136, 6, 0, 4},
    {7, 6, 6, 6, 6, 5},   {7, 6, 4, 6, 0, 6},   {7, 7, 0, 4, 1, 4}, {7, 7, 140, 5, 0, 5},
    {7, 8, 0, 3, 3, 3},   {7, 8, 0, 4, 4, 4},   {8, 2, 2, 1, 0, 1}, {8, 2, 0, 2, 0, 2},
    {8, 2, 2, 2, 2, 1},   {8, 2, 2, 2, 2, 0},   {8, 3, 3, 0, 0, 0}, {8, 3, 3, 2, 2, 2},
    {8, 3, 149, 1, 0, 1}, {8, 2, 2, 2, 2, 4},   {8, 4, 8, 0, 0, 0}, {8, 4, 1, 1, 0, 0},
    {8, 6, 0, 5, 4, 5},   {8, 7, 154, 7, 6, 6}, {8, 8, 0, 3, 5, 3}, {8, 8, 156, 6, 0, 6},
    {9, 2, 0, 1, 0, 1},   {9, 2, 2, 1, 0, 0},   {9, 3, 5, 0, 0, 0}, {9, 4, 1, 3, 3, 3},
};

// Its cost of 0 equals that of the first two table rows, so the cost alone does not tell a caller
// that it got the fallback.
constexpr PatternRecord kDefaultPattern = {0, 8, 0, 8, 0, 8};

}  // namespace

const PatternRecord& LookupPattern(int32_t index) {
  // Unsigned wrap-around lets one comparison check both ends: index 0 becomes 4294967295 and fails
  // it, as negative indexes do, while 60 gives slot 59, the last row.
  const uint32_t slot = static_cast<uint32_t>(index) - 1u;
  if (slot > static_cast<uint32_t>(kPatternCount - 1)) return kDefaultPattern;
  return kPatternTable[slot];
}

const PatternRecord& DefaultPattern() { return kDefaultPattern; }

}  // namespace ormelo
