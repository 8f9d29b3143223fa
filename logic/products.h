#pragma once

// The 81 products of u, x1, x2, x3, shared by the minimiser, the cost tables
// and the text reader.

#include <array>
#include <cstdint>

namespace ormelo::products {

// Each of u, x1, x2, x3 appears plain (0), primed (1) or not at all (2). The
// index 27*k(u) + 9*k(x1) + 3*k(x2) + k(x3) is the product order used both
// for the tie-break and for writing a sum.
inline constexpr int kCount = 81;
inline constexpr int kOne = 80;                   // no literal at all
inline constexpr int kWeight[4] = {27, 9, 3, 1};  // u, x1, x2, x3
inline constexpr int kPointBit[4] = {8, 4, 2, 1};
inline constexpr const char* kLiteral[4][2] = {
    {"u", "u'"}, {"x1", "x1'"}, {"x2", "x2'"}, {"x3", "x3'"}};

constexpr int Kind(int product, int var) { return product / kWeight[var] % 3; }

struct Table {
  std::array<uint16_t, kCount> points{};
  std::array<uint8_t, kCount> literals{};
};

constexpr Table MakeTable() {
  Table t;
  for (int q = 0; q < kCount; ++q) {
    int lits = 0;
    for (int v = 0; v < 4; ++v) lits += Kind(q, v) != 2 ? 1 : 0;
    t.literals[q] = static_cast<uint8_t>(lits);
    uint16_t points = 0;
    for (int p = 0; p < 16; ++p) {
      bool in = true;
      for (int v = 0; v < 4; ++v) {
        const int k = Kind(q, v);
        const bool set = (p & kPointBit[v]) != 0;
        if ((k == 0 && !set) || (k == 1 && set)) in = false;
      }
      if (in) points = static_cast<uint16_t>(points | (1u << p));
    }
    t.points[q] = points;
  }
  return t;
}

inline constexpr Table kTable = MakeTable();

}  // namespace ormelo::products
