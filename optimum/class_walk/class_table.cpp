// The classes of codes and their tables, built once: see class_table.h.
#include "optimum/class_walk/class_table.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace ormelo::detail {

namespace {

// kBitOrders[k][c]: code c with its three bits rearranged by the k-th order.
struct BitOrders {
  uint8_t code[6][8];
};

constexpr BitOrders MakeBitOrders() {
  constexpr int kTo[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  BitOrders out{};
  for (int k = 0; k < 6; ++k)
    for (int c = 0; c < 8; ++c) {
      int moved = 0;
      for (int b = 0; b < 3; ++b) moved |= ((c >> b) & 1) << kTo[k][b];
      out.code[k][c] = static_cast<uint8_t>(moved);
    }
  return out;
}

constexpr BitOrders kBitOrders = MakeBitOrders();

// The code bits of each member of a class, rearranged and complemented.
Codes MemberOf(const Codes& codes, int n, int order, unsigned mask) {
  Codes out{};
  for (int s = 0; s < n; ++s) out[static_cast<size_t>(s)] = kBitOrders.code[order][codes[s] ^ mask];
  return out;
}

// Whether the codes no state uses already sit where the look-up of a
// function with those don't-cares needs no renaming: the highest at 7, the
// next highest at 6, 1 or 0 (one, two or three bits away).
bool UnusedInPlace(const Codes& codes, int n) {
  unsigned unused = 0xFF;
  for (int s = 0; s < n; ++s) unused &= ~(1u << codes[static_cast<size_t>(s)]);
  if (unused == 0) return true;
  if ((unused & 0x80u) == 0) return false;
  const unsigned rest = unused & 0x7Fu;
  if (rest == 0) return true;
  const int second = 31 - std::countl_zero(rest);
  return second == 6 || second == 1 || second == 0;
}

// Whether the code list, A at 000, is the smallest of its class under the
// bit orders alone: one list a class, the others skipped.
bool FirstOfItsClass(const Codes& codes, int n) {
  const uint32_t packed = PackCodes(codes, n);
  for (int k = 1; k < 6; ++k)
    if (PackCodes(MemberOf(codes, n, k, 0), n) < packed) return false;
  return true;
}

// Of the class's members, one with the unused codes in place; for eight
// states the pinned state at 7 (complementing keeps the unused codes none).
Codes MemberWithUnusedInPlace(const Codes& codes, int n, int32_t pinned) {
  Codes out = codes;
  if (pinned != kNoState && n == kOptimumMaxStates) {
    const unsigned mask = codes[static_cast<size_t>(pinned)] ^ 7u;
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(codes[i] ^ mask);
  }
  for (int k = 0; k < 6 && !UnusedInPlace(out, n); ++k)
    for (unsigned mask = 0; mask < 8; ++mask) {
      const Codes member = MemberOf(codes, n, k, mask);
      if (UnusedInPlace(member, n)) {
        out = member;
        break;
      }
    }
  return out;
}

// The member that keeps the unused codes in place and gives the pinned
// state its code for the state count (see BuildRepresentatives).
Codes PinnedMember(const Codes& codes, Codes chosen, int n, int32_t pinned) {
  if (pinned != kNoState && n == kOptimumMaxStates - 2) {
    // Codes 7 and one more unused: of the members that keep them in
    // place, the one that gives the state the least code, so that few
    // segments (and tables) come of it.
    for (int k = 0; k < 6; ++k)
      for (unsigned mask = 0; mask < 8; ++mask) {
        const Codes member = MemberOf(codes, n, k, mask);
        if (UnusedInPlace(member, n) &&
            member[static_cast<size_t>(pinned)] < chosen[static_cast<size_t>(pinned)])
          chosen = member;
      }
  }
  if (pinned != kNoState && n == kOptimumMaxStates - 1) {
    // Code 7 stays unused; a bit order takes the state to 0, 1 or 6,
    // by how many ones its code has.
    const unsigned code = chosen[static_cast<size_t>(pinned)];
    const unsigned ones = (code & 1u) + (code >> 1 & 1u) + (code >> 2 & 1u);
    const unsigned target = ones == 0 ? 0u : ones == 1 ? 1u : 6u;
    for (int k = 0; k < 6; ++k)
      if (kBitOrders.code[k][code] == target) {
        chosen = MemberOf(chosen, n, k, 0);
        break;
      }
  }
  return chosen;
}

// The class of codes, A at 000 and the smallest of its class, as the walk
// costs it.
Representative RepresentativeOf(const Codes& codes, int n, int32_t pinned) {
  Representative r{PinnedMember(codes, MemberWithUnusedInPlace(codes, n, pinned), n, pinned), {}};
  for (unsigned mask = 0; mask < 8; ++mask) {
    r.smallest[mask] = UINT32_MAX;
    for (int k = 0; k < 6; ++k)
      r.smallest[mask] = std::min(r.smallest[mask], PackCodes(MemberOf(r.codes, n, k, mask), n));
  }
  return r;
}

// pinned: a state to give code 7 in every member chosen (eight states),
// 0, 1 or 6 (seven), or the least code it can have with the unused codes in
// place (six), so that an empty cell of it is a don't-care in one of few
// places for every class; kNoState for none.
std::vector<Representative> BuildRepresentatives(int n, int32_t pinned) {
  std::vector<Representative> out;
  Codes codes{};
  uint8_t used = 1;  // code 000 goes to A
  auto place = [&](auto& self, int s) -> void {
    if (s == n) {
      if (FirstOfItsClass(codes, n)) out.push_back(RepresentativeOf(codes, n, pinned));
      return;
    }
    for (uint8_t c = 1; c < 8; ++c) {
      if ((used >> c) & 1u) continue;
      codes[s] = c;
      used = static_cast<uint8_t>(used | 1u << c);
      self(self, s + 1);
      used = static_cast<uint8_t>(used & ~(1u << c));
    }
  };
  place(place, 1);
  return out;
}

uint8_t UsedCodes(const Codes& codes, int n) {
  unsigned used = 0;
  for (int s = 0; s < n; ++s) used |= 1u << codes[static_cast<size_t>(s)];
  return static_cast<uint8_t>(used);
}

// The index bit of (u, code) in the halves layout of code bit b.
unsigned HalvesBit(int b, unsigned u, unsigned code) {
  const unsigned rest = (code & ((1u << b) - 1)) | (code >> (b + 1)) << b;
  return ((code >> b) & 1u) << 3 | u << 2 | rest;
}

ClassTable BuildClassTable(int n, int32_t pinned, Layout layout) {
  std::vector<Representative> reps = BuildRepresentatives(n, pinned);
  auto keyOf = [&](const Representative& r) {
    const int code = pinned == kNoState ? -1 : r.codes[static_cast<size_t>(pinned)];
    if (layout != Layout::Packed) return std::pair{Shape::Full, code};
    return std::pair{*PackedCosts::ShapeOf(UsedCodes(r.codes, n)), code};
  };
  std::stable_sort(reps.begin(), reps.end(), [&](const Representative& a, const Representative& b) {
    return keyOf(a) < keyOf(b);
  });
  ClassTable t;
  for (const Representative& r : reps) {
    const auto [shape, code] = keyOf(r);
    if (t.segments.empty() || t.segments.back().shape != shape ||
        t.segments.back().pinnedCode != code) {
      const size_t first = (t.reps.size() + kLanes - 1) / kLanes * kLanes;
      t.reps.resize(first);
      Segment seg{first, 0, shape, code};
      const uint8_t kept = PackedCosts::KeptCodes(shape);
      seg.all = (1u << (2 * std::popcount(kept))) - 1;
      for (unsigned c = 0; c < 8; ++c)
        if ((kept >> c & 1u) != 0)
          for (int b = 0; b < 3; ++b)
            if ((c >> b & 1u) != 0)
              seg.codeBits[b] = static_cast<uint16_t>(seg.codeBits[b] | 1u << IndexBit(kept, 0, c) |
                                                      1u << IndexBit(kept, 1, c));
      t.segments.push_back(seg);
    }
    t.reps.push_back(r);
    ++t.segments.back().count;
  }
  t.chunks.assign((t.reps.size() + kChunk - 1) / kChunk, ClassTable::ChunkRows{});
  if (layout == Layout::Halves) t.halves.assign(t.chunks.size(), ClassTable::HalvesRows{});
  for (const Segment& seg : t.segments) {
    const uint8_t kept = PackedCosts::KeptCodes(seg.shape);
    for (size_t i = seg.first; i < seg.first + seg.count; ++i) {
      ClassTable::ChunkRows& rows = t.chunks[i / kChunk];
      const size_t word = i % kChunk / kLanes;
      const auto shift = static_cast<int>(16 * (i % kLanes));
      for (int s = 0; s < n; ++s) {
        const unsigned code = t.reps[i].codes[static_cast<size_t>(s)];
        for (unsigned u = 0; u < 2; ++u) {
          const unsigned row = u * kOptimumMaxStates + static_cast<unsigned>(s);
          if (layout != Layout::Halves)
            rows.place[row][word] |= uint64_t{1} << IndexBit(kept, u, code) << shift;
          else
            for (int b = 0; b < 3; ++b)
              t.halves[i / kChunk][row][static_cast<size_t>(b)][word] |=
                  uint64_t{1} << HalvesBit(b, u, code) << shift;
        }
        for (int b = 0; b < 3; ++b)
          if ((code >> b) & 1u) rows.bit[b][s][word] |= uint64_t{0xFFFF} << shift;
      }
    }
  }
  return t;
}

}  // namespace

const ClassTable& Classes(int n, int32_t pinned, Layout layout) {
  constexpr size_t kPins = kOptimumMaxStates + 1;  // kNoState, then each state
  constexpr size_t kTables = (kOptimumMaxStates + 1) * kPins * kLayouts;
  static std::array<ClassTable, kTables> cache;
  static std::array<std::once_flag, kTables> once;
  const size_t at = (static_cast<size_t>(n) * kPins + static_cast<size_t>(pinned + 1)) * kLayouts +
                    static_cast<size_t>(layout);
  std::call_once(once[at], [&] { cache[at] = BuildClassTable(n, pinned, layout); });
  return cache[at];
}

}  // namespace ormelo::detail
