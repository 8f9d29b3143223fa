#pragma once

// Inside optimum/class_walk/: every class of three-bit codes of a state
// count (codes that differ by a bit order and complements cost the same),
// one member of each, and their rows laid out so that a machine's
// next-state functions come out 16 classes at a time. Built once per
// process for each state count, pinned state and layout.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "logic/minimize.h"
#include "model/machine.h"
#include "optimum/optimum.h"

namespace ormelo::detail {

using Codes = std::array<uint8_t, kOptimumMaxStates>;

// A code list as one number, state A in the highest bits, so that comparing
// numbers compares lists.
inline uint32_t PackCodes(const Codes& codes, int n) {
  uint32_t packed = 0;
  for (int s = 0; s < n; ++s) packed = packed << 3 | codes[s];
  return packed;
}

inline Codes UnpackCodes(uint32_t packed, int n) {
  Codes codes{};
  for (int s = n - 1; s >= 0; --s) {
    codes[s] = static_cast<uint8_t>(packed & 7u);
    packed >>= 3;
  }
  return codes;
}

// One member of every class, and per complement mask, the smallest code
// list among the class's members with that mask (relative to this member).
// The member is the one with the smallest code list (which gives A the code
// 000), unless another puts the unused codes where the cost look-up wants
// them: every member costs the same.
struct Representative {
  Codes codes;
  std::array<uint32_t, 8> smallest;
};

// Classes are costed kChunk at a time, their next-state functions built
// together, four classes to a 64-bit word: and and or keep the 16-bit lanes
// apart.
inline constexpr size_t kChunk = 16;
inline constexpr size_t kLanes = 4;
inline constexpr size_t kWords = kChunk / kLanes;

// A chunk's worth of words, which the compiler keeps in vector registers.
using Block = uint64_t __attribute__((vector_size(kWords * sizeof(uint64_t))));

// The chunk's classes' 16-bit values, class i at i.
using Lanes = std::array<uint16_t, kChunk>;

inline Lanes LanesOf(const Block& block) {
  Lanes out;
  if constexpr (std::endian::native == std::endian::little) {
    static_assert(sizeof out == sizeof block);
    std::memcpy(out.data(), &block, sizeof out);
  } else {
    for (size_t i = 0; i < kChunk; ++i)
      out[i] = static_cast<uint16_t>(block[i / kLanes] >> (16 * (i % kLanes)));
  }
  return out;
}

using Shape = PackedCosts::Shape;

// How a class's functions are laid out. Packed: as the cost tables of its
// shape index them (logic's PackedCosts::Shape), which needs every class to
// have one. Raw: by point, FunctionPoint(u, code, 3). Halves: three
// layouts, one per code bit b, with the points where b is 0 in the low
// byte and where it is 1 in the high one, as Jb and Kb take them.
enum class Layout : uint8_t { Packed, Raw, Halves };
inline constexpr size_t kLayouts = 3;

// A run of classes that share a shape and the code of the pinned state,
// and so one cost table per machine. first is a multiple of kLanes.
struct Segment {
  size_t first = 0;
  size_t count = 0;
  Shape shape = Shape::Full;
  int pinnedCode = -1;
  unsigned all = 0;           // every index bit of the shape
  uint16_t codeBits[3] = {};  // the index bits whose code has bit 0, 1, 2 set
};

// Every class of one state count, laid out for that, chunk by chunk: per
// half of u and state, per class, its bit of the functions; per code bit
// and state, per class, 0xFFFF where that bit of its code is 1. Classes sit
// in segments, each padded to whole words.
struct ClassTable {
  std::vector<Representative> reps;  // by slot; padding slots are unused
  std::vector<Segment> segments;
  struct ChunkRows {
    Block place[2 * kOptimumMaxStates];  // [u * kOptimumMaxStates + state]
    Block bit[3][kOptimumMaxStates];
  };
  std::vector<ChunkRows> chunks;  // the chunk of slots from kChunk * i on
  // Halves: per chunk, the place rows of the three layouts side by side.
  using HalvesRows = std::array<std::array<Block, 3>, 2 * kOptimumMaxStates>;
  std::vector<HalvesRows> halves;
};

// The index bit of (u, code) in a shape's tables.
inline unsigned IndexBit(uint8_t kept, unsigned u, unsigned code) {
  const auto width = static_cast<unsigned>(std::popcount(kept));
  return u * width + static_cast<unsigned>(std::popcount(kept & ((1u << code) - 1)));
}

// The classes of n states for a pinned state (see BuildRepresentatives in
// class_table.cpp; kNoState for none) in a layout, built on first use.
const ClassTable& Classes(int n, int32_t pinned, Layout layout);

}  // namespace ormelo::detail
