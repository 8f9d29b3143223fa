#pragma once

#include <array>
#include <cstdint>

#include "text/line_sink.h"

namespace ormelo {

// A state list: slots 1..8, ended by the first entry <= 0, zeros behind.
using StateList = std::array<int32_t, 10>;

inline constexpr int32_t kSlotComboCapacity = 256;
inline constexpr int32_t kLcomboCapacity = 164000;
inline constexpr int32_t MaxLcombos = 163998;

struct SlotComboTable {
  int32_t entry[kSlotComboCapacity][4];
};

// The triples (a, b, c), a < b < c, of line-combo indexes to try.
struct LcomboTable {
  int32_t a[kLcomboCapacity];
  int32_t b[kLcomboCapacity];
  int32_t c[kLcomboCapacity];
  int32_t LcomboCount;
};

bool BuildSlotCombos(SlotComboTable& table, int32_t n);
bool BuildLcombos(LcomboTable& table, int32_t count);
// The LcomboCount that BuildLcombos gives for count line combos.
constexpr int32_t TripleTableSize(int32_t count) {
  if (count < 3) return 0;
  const int64_t n = count;
  const int64_t all = n * (n - 1) * (n - 2) / 6;
  return all < MaxLcombos ? static_cast<int32_t>(all) : MaxLcombos;
}

// "first eight entries" readers skip empty entries; "listed" readers take
// the first CountStates entries.
int32_t CountStates(const int32_t* list);
int32_t GetOverlap(const int32_t* states0, const int32_t* states1);
bool IsListed(int32_t s, const int32_t* list, int32_t count);
// With a trace sink the count is also written as a trace line.
int32_t CountCommon(const int32_t* a, const int32_t* b, LineSink* trace = nullptr);
int32_t FirstNotListed(const int32_t* a, const int32_t* b);
int32_t FirstOutsideGroup(const int32_t* list, const int32_t* group);
bool TwoOutsideGroup(const int32_t* list, const int32_t* group, int32_t* pair);
bool ComplementStates(const int32_t* list, int32_t* missing);
int32_t CountShared(const int32_t* a, int32_t lengthA, const int32_t* b, int32_t lengthB);

// Bitword <-> state list.
void ListFromBitword(int32_t bitword, int32_t* list);

}  // namespace ormelo
