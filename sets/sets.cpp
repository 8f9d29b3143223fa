/*
 * Builds the combination tables for the search and answers set questions about state lists, where
 * an entry above 0 is a state and 0 is empty. ListFromBitword turns the low eight bits of a word
 * into a packed list, lowest state first, and the other list helpers read lists of that form. Some
 * helpers scan eight entries and skip empty ones; others take CountStates entries from the front,
 * so a gap there would hide a state. Nothing is kept between calls, and the caller owns each table
 * and list.
 */
#include "sets/sets.h"

#include <algorithm>

#include "text/trace.h"

namespace ormelo {

bool BuildSlotCombos(SlotComboTable& table, int32_t n) {
  if (n <= 0) return true;
  int32_t e = 0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i + 1; j <= n; ++j)
      for (int32_t k = j + 1; k <= n; ++k)
        for (int32_t l = k + 1; l <= n; ++l) {
          // Entries come out in lexicographic order. For n = 8 there are 8*7*6*5/24 = 70, well
          // within 256; a larger n that fills the table stops here and still returns true.
          if (e >= kSlotComboCapacity) return true;
          table.entry[e][0] = i;
          table.entry[e][1] = j;
          table.entry[e][2] = k;
          table.entry[e][3] = l;
          ++e;
        }
  return true;
}

bool BuildLcombos(LcomboTable& table, int32_t count) {
  table.LcomboCount = 0;
  for (int32_t a = 0; a < count; ++a)
    for (int32_t b = a + 1; b < count; ++b)
      for (int32_t c = b + 1; c < count; ++c) {
        // Triples past MaxLcombos are dropped, and the return value does not tell; TripleTableSize
        // gives the resulting count in advance.
        if (table.LcomboCount >= MaxLcombos) return true;
        table.a[table.LcomboCount] = a;
        table.b[table.LcomboCount] = b;
        table.c[table.LcomboCount] = c;
        ++table.LcomboCount;
      }
  return true;
}

int32_t CountStates(const int32_t* list) {
  int32_t n = 0;
  for (int i = 0; i < 8; ++i) n += list[i] > 0 ? 1 : 0;
  return n;
}

int32_t GetOverlap(const int32_t* states0, const int32_t* states1) {
  int32_t n = 0;
  for (int i = 0; i < 8; ++i) {
    if (states0[i] <= 0) continue;
    for (int j = 0; j < 8; ++j) n += states1[j] == states0[i] ? 1 : 0;
  }
  return n;
}

bool IsListed(int32_t s, const int32_t* list, int32_t count) {
  if (s <= 0 || count <= 0) return false;
  for (int32_t i = 0; i < count; ++i)
    if (list[i] == s) return true;
  return false;
}

int32_t CountCommon(const int32_t* a, const int32_t* b, LineSink* trace) {
  int32_t n = 0;
  for (int i = 0; i < 8; ++i) {
    if (a[i] <= 0) continue;
    for (int j = 0; j < 8; ++j) n += (b[j] > 0 && b[j] == a[i]) ? 1 : 0;
  }
  if (trace) trace->TraceLine(Format("overlaps:   %d  ", n));
  return n;
}

int32_t FirstNotListed(const int32_t* a, const int32_t* b) {
  const int32_t nb = CountStates(b);
  for (int i = 0; i < 8; ++i) {
    const int32_t v = a[i];
    if (v <= 0) continue;
    if (nb == 0 || !IsListed(v, b, nb)) return v;
  }
  return 0;
}

namespace {

bool InGroup(int32_t v, const int32_t* group) {
  return v == group[0] || v == group[1] || v == group[2] || v == group[3];
}

}  // namespace

int32_t FirstOutsideGroup(const int32_t* list, const int32_t* group) {
  for (int i = 0; i < 8; ++i)
    if (list[i] > 0 && !InGroup(list[i], group)) return list[i];
  return 0;
}

bool TwoOutsideGroup(const int32_t* list, const int32_t* group, int32_t* pair) {
  const int32_t first = FirstOutsideGroup(list, group);
  if (first == 0) return false;
  pair[0] = first;
  for (int i = 0; i < 8; ++i) {
    const int32_t w = list[i];
    if (w > 0 && w != first && !InGroup(w, group)) {
      pair[1] = w;
      return true;
    }
  }
  return false;
}

bool ComplementStates(const int32_t* list, int32_t* missing) {
  std::fill(missing, missing + 4, 0);
  const int32_t n = CountStates(list);
  int32_t recorded = 0;
  // The cap of three keeps missing[3] at 0 as an end mark, even when the list lacks more than
  // three states.
  for (int32_t s = 1; s <= 8 && recorded < 3; ++s)
    if (!IsListed(s, list, n)) missing[recorded++] = s;
  return true;
}

int32_t CountShared(const int32_t* a, int32_t lengthA, const int32_t* b, int32_t lengthB) {
  int32_t na = 0;
  int32_t nb = 0;
  for (int32_t i = 0; i < lengthA; ++i) na += a[i] > 0 ? 1 : 0;
  for (int32_t i = 0; i < lengthB; ++i) nb += b[i] > 0 ? 1 : 0;
  const int32_t m = std::max(na, nb);
  int32_t n = 0;
  for (int32_t i = 0; i < m && i < lengthA; ++i)
    if (a[i] > 0 && IsListed(a[i], b, nb)) ++n;
  return n;
}

void ListFromBitword(int32_t bitword, int32_t* list) {
  int32_t n = 0;
  for (int32_t s = 1; s <= 8; ++s)
    if ((bitword >> (s - 1)) & 1) list[n++] = s;
  // Zeroes the tail up to entry 9, so list needs room for ten entries and nothing of an earlier
  // use remains.
  for (; n < 10; ++n) list[n] = 0;
}

}  // namespace ormelo
