// MinimumCost by table look-up. The least cost of a function with
// don't-cares is the least cost over its completions, and the cost does not
// change when variables are renamed or complemented. So one table of the
// 65,536 completely specified functions, filled one class of renamings at a
// time, answers everything; smaller tables for the shapes of don't-care that
// keep coming back (a variable that drops out, a code unused in both halves)
// keep the number of completions tried small.
#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <vector>

#include "logic/cover.h"
#include "logic/cover_search.h"

namespace ormelo {
namespace {

// Points whose bit b is 0; bit 3 is u, bit 2 x1, bit 1 x2, bit 0 x3.
constexpr uint16_t kLow[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};

// Beyond this many scattered don't-cares the search is cheaper than the
// completions.
constexpr int kMaxCompletionBits = 8;

// std::popcount is a library call on targets without the instruction.
constexpr int Count(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return static_cast<int>((x + (x >> 8)) & 0x1Fu);
}

constexpr uint16_t Flip(uint16_t f, int b) {
  const int s = 1 << b;
  return static_cast<uint16_t>(((f & kLow[b]) << s) | ((f >> s) & kLow[b]));
}

// Exchanges the variables of point bits b < c.
constexpr uint16_t Swap(uint16_t f, int b, int c) {
  const int shift = (1 << c) - (1 << b);
  const uint16_t m = static_cast<uint16_t>(kLow[c] & ~kLow[b]);  // bit b set, bit c clear
  const uint16_t moved = static_cast<uint16_t>(((f & m) << shift) | ((f >> shift) & m));
  return static_cast<uint16_t>((f & ~(m | (m << shift))) | moved);
}

// The eight points with bit b clear, in order, as a byte.
constexpr uint16_t LowHalf(uint16_t f, int b) {
  uint32_t x = f;
  switch (b) {
    case 0:
      x &= 0x5555;
      x = (x | (x >> 1)) & 0x3333;
      x = (x | (x >> 2)) & 0x0F0F;
      return static_cast<uint16_t>((x | (x >> 4)) & 0xFF);
    case 1:
      x &= 0x3333;
      x = (x | (x >> 2)) & 0x0F0F;
      return static_cast<uint16_t>((x | (x >> 4)) & 0xFF);
    case 2: return static_cast<uint16_t>((x & 0xF) | ((x >> 4) & 0xF0));
    default: return static_cast<uint16_t>(x & 0xFF);
  }
}

// The least of at(s) over the subsets s of bits, 0 and bits included.
template <typename At>
uint16_t LeastOverSubsets(unsigned bits, At at) {
  uint16_t best = 0xFFFF;
  unsigned s = 0;
  do {
    best = std::min(best, at(s));
    s = (s - bits) & bits;
  } while (s != 0);
  return best;
}

constexpr uint16_t Pack(SopCost c) { return static_cast<uint16_t>(c.literals << 8 | c.products); }
constexpr SopCost Unpack(uint16_t x) { return SopCost{x >> 8, x & 0xFF}; }

SopCost Search(uint16_t onCare, uint16_t allowed) {
  if (onCare == 0) return SopCost{};
  if (allowed == 0xFFFF) return SopCost{0, 1};
  CoverSearch search(onCare, allowed, CoverOrder::FewestLiterals);
  search.Run();
  return search.Cost();
}

// The codes a lone free point of seven states is moved to beside the
// unused code 7: by how many ones its code has, none, one or two.
constexpr unsigned kFreeWithSeven[3] = {6, 1, 0};

// Codes kept by each don't-care shape: code 7 unused in both halves, then
// codes 7 and 6 (one bit apart), 7 and 1 (two), 7 and 0 (three).
constexpr uint8_t kKeep[4] = {0x7F, 0x3F, 0x7D, 0x7E};

uint8_t Deposit(unsigned bits, uint8_t mask) {
  unsigned out = 0;
  for (int c = 0; c < 8; ++c) {
    if ((mask >> c) & 1u) {
      out |= (bits & 1u) << c;
      bits >>= 1;
    }
  }
  return static_cast<uint8_t>(out);
}

}  // namespace

struct CostTables4 {
  std::array<uint16_t, 1 << 16> full;  // completely specified functions
  std::array<uint16_t, 1 << 16>
      three;  // of x1, x2, x3 (any three): care << 8 | on, on outside care ignored
  std::array<uint16_t, 1 << 14> shape0;                // kKeep[0]
  std::array<std::array<uint16_t, 1 << 12>, 3> shape;  // kKeep[1..3]
  std::array<std::array<uint8_t, 256>, 4> squeeze;     // a byte's kept codes, packed
  // The cheaper of each entry above and its complement on the same points.
  std::array<uint16_t, 1 << 16> fullEither;
  std::array<uint16_t, 1 << 14> shape0Either;
  std::array<std::array<uint16_t, 1 << 12>, 3> shapeEither;
  // Completely specified but for point 7, or point 15 (code 7 in one half
  // of u), by on-set (that point's bit ignored); plain and either way.
  std::array<std::array<uint16_t, 1 << 16>, 2> free7;
  std::array<std::array<uint16_t, 1 << 16>, 2> free7Either;
  // shape0 with one more point free: code 6, 1 or 0 (kFreeWithSeven) in
  // the u = 0 or u = 1 half; plain and either way.
  std::array<std::array<uint16_t, 1 << 14>, 6> shape0Free;
  std::array<std::array<uint16_t, 1 << 14>, 6> shape0FreeEither;
  // shape[t] with any one index bit free as well; plain and either way.
  std::array<std::array<std::array<uint16_t, 1 << 12>, 12>, 3> shapeFree;
  std::array<std::array<std::array<uint16_t, 1 << 12>, 12>, 3> shapeFreeEither;

  uint16_t Best(uint16_t on, uint16_t dc) const {
    return LeastOverSubsets(dc, [&](unsigned s) { return full[on | s]; });
  }

  CostTables4() {
    full.fill(0xFFFF);
    std::vector<uint16_t> stack;
    for (uint32_t f = 0; f < full.size(); ++f) {
      if (full[f] != 0xFFFF) continue;
      const uint16_t cost = Pack(Search(static_cast<uint16_t>(f), static_cast<uint16_t>(f)));
      full[f] = cost;
      stack.push_back(static_cast<uint16_t>(f));
      while (!stack.empty()) {
        const uint16_t g = stack.back();
        stack.pop_back();
        const uint16_t next[7] = {Flip(g, 0),    Flip(g, 1),    Flip(g, 2),   Flip(g, 3),
                                  Swap(g, 0, 1), Swap(g, 1, 2), Swap(g, 2, 3)};
        for (const uint16_t h : next) {
          if (full[h] != 0xFFFF) continue;
          full[h] = cost;
          stack.push_back(h);
        }
      }
    }
    three.fill(0);
    for (unsigned care = 0; care < 256; ++care) {
      const unsigned dc = ~care & 0xFF;
      unsigned on = 0;
      do {
        // The same in both halves of u.
        three[care << 8 | on] =
            LeastOverSubsets(dc, [&](unsigned s) { return full[(on | s) * 0x0101u]; });
        on = (on - care) & care;
      } while (on != 0);
      // Points outside care are ignored.
      for (unsigned any = 0; any < 256; ++any)
        three[care << 8 | any] = three[care << 8 | (any & care)];
    }
    for (int t = 0; t < 4; ++t)
      for (unsigned b = 0; b < 256; ++b) {
        unsigned packed = 0;
        int at = 0;
        for (int c = 0; c < 8; ++c) {
          if (((kKeep[t] >> c) & 1u) == 0) continue;
          packed |= ((b >> c) & 1u) << at++;
        }
        squeeze[t][b] = static_cast<uint8_t>(packed);
      }
    for (int t = 0; t < 4; ++t) {
      const int width = std::popcount(static_cast<unsigned>(kKeep[t]));
      const uint16_t dc = static_cast<uint16_t>((~kKeep[t] & 0xFF) * 0x0101u);
      uint16_t* out = t == 0 ? shape0.data() : shape[t - 1].data();
      for (unsigned i = 0; i < (1u << (2 * width)); ++i) {
        const unsigned lo = Deposit(i & ((1u << width) - 1), kKeep[t]);
        const unsigned hi = Deposit(i >> width, kKeep[t]);
        out[i] = Best(static_cast<uint16_t>(lo | hi << 8), dc);
      }
    }
    auto either = [](const uint16_t* table, uint16_t* out, size_t size) {
      for (size_t i = 0; i < size; ++i) out[i] = std::min(table[i], table[i ^ (size - 1)]);
    };
    either(full.data(), fullEither.data(), full.size());
    for (int h = 0; h < 2; ++h) {
      const unsigned bit = h == 0 ? 0x80u : 0x8000u;
      for (unsigned g = 0; g < full.size(); ++g) {
        free7[h][g] = std::min(full[g & ~bit], full[g | bit]);
        free7Either[h][g] = std::min(fullEither[g & ~bit], fullEither[g | bit]);
      }
    }
    either(shape0.data(), shape0Either.data(), shape0.size());
    for (int t = 0; t < 3; ++t) either(shape[t].data(), shapeEither[t].data(), shape[t].size());
    for (int j = 0; j < 6; ++j) {
      const unsigned bit = 1u << (7 * (j / 3) + kFreeWithSeven[j % 3]);
      for (unsigned i = 0; i < shape0.size(); ++i) {
        shape0Free[j][i] = std::min(shape0[i & ~bit], shape0[i | bit]);
        shape0FreeEither[j][i] = std::min(shape0Either[i & ~bit], shape0Either[i | bit]);
      }
    }
    for (int t = 0; t < 3; ++t)
      for (unsigned j = 0; j < 12; ++j)
        for (unsigned i = 0; i < (1u << 12); ++i) {
          const unsigned lo = i & ~(1u << j), hi = i | 1u << j;
          shapeFree[t][j][i] = std::min(shape[t][lo], shape[t][hi]);
          shapeFreeEither[t][j][i] = std::min(shapeEither[t][lo], shapeEither[t][hi]);
        }
  }
};

namespace {

const CostTables4& Get() {
  static const std::unique_ptr<const CostTables4> tables = std::make_unique<const CostTables4>();
  return *tables;
}

// Up to this many don't-cares are tried both ways by PackedCosts rather
// than left to MinimumCost.
constexpr int kMaxSingles = 5;

}  // namespace

PackedCosts::PackedCosts()
    : tables_(&Get()), complete_(tables_->full.data()), three_(tables_->three.data()) {}

uint32_t PackedCosts::Incomplete(Function4 f) const {
  const auto dc = static_cast<uint16_t>(~f.care);
  if (Count(dc) > kMaxSingles) return Pack(MinimumCost(f));
  const auto on = static_cast<uint16_t>(f.on & f.care);
  return LeastOverSubsets(dc, [&](unsigned s) { return tables_->full[on | s]; });
}

std::optional<PackedCosts::Shape> PackedCosts::ShapeOf(uint8_t used) {
  for (const Shape shape :
       {Shape::Full, Shape::Unused7, Shape::Unused76, Shape::Unused71, Shape::Unused70})
    if (KeptCodes(shape) == used) return shape;
  return std::nullopt;
}

std::optional<PackedCosts::Table> PackedCosts::TableFor(Shape shape, int free) const {
  const CostTables4& t = *tables_;
  switch (shape) {
    case Shape::Full:
      if (free < 0) return Table{t.full.data(), t.fullEither.data()};
      if (free == 7 || free == 15) {
        const int h = free / 8;
        return Table{t.free7[h].data(), t.free7Either[h].data()};
      }
      return std::nullopt;
    case Shape::Unused7:
      if (free < 0) return Table{t.shape0.data(), t.shape0Either.data()};
      for (int j = 0; j < 6; ++j)
        if (free == 7 * (j / 3) + static_cast<int>(kFreeWithSeven[j % 3]))
          return Table{t.shape0Free[j].data(), t.shape0FreeEither[j].data()};
      return std::nullopt;
    default: {
      const size_t i = static_cast<size_t>(shape) - 2;
      if (free < 0) return Table{t.shape[i].data(), t.shapeEither[i].data()};
      if (free >= 12) return std::nullopt;
      const auto j = static_cast<size_t>(free);
      return Table{t.shapeFree[i][j].data(), t.shapeFreeEither[i][j].data()};
    }
  }
}

SopCost MinimumCost(Function4 f) {
  uint16_t care = f.care;
  uint16_t on = static_cast<uint16_t>(f.on & care);
  if (on == 0) return SopCost{};
  if (on == care) return SopCost{0, 1};
  const CostTables4& t = Get();

  for (int b = 0; b < 4; ++b) {
    const int shift = 1 << b;
    if ((care & ~kLow[b]) == 0) return Unpack(t.three[LowHalf(care, b) << 8 | LowHalf(on, b)]);
    if ((care & kLow[b]) == 0) {
      const uint16_t c = LowHalf(static_cast<uint16_t>(care >> shift), b);
      return Unpack(t.three[c << 8 | LowHalf(static_cast<uint16_t>(on >> shift), b)]);
    }
  }

  uint16_t dc = static_cast<uint16_t>(~care);
  unsigned pairs = (dc & 0xFFu) & (dc >> 8);
  if (pairs == 0) {
    if (Count(dc) > kMaxCompletionBits) return Search(on, static_cast<uint16_t>(on | dc));
    return Unpack(t.Best(on, dc));
  }

  // Rename and complement x1..x3 so that the highest unused code becomes 7
  // and the next highest 6, 1 or 0. Callers that cost many functions with
  // the same unused codes can put them there first and skip this.
  const unsigned toSeven = static_cast<unsigned>(31 - std::countl_zero(pairs)) ^ 7u;
  for (int b = 0; b < 3; ++b) {
    if (((toSeven >> b) & 1u) == 0) continue;
    on = Flip(on, b);
    dc = Flip(dc, b);
  }
  pairs = (dc & 0x7Fu) & (dc >> 8);
  int shapeIndex = 0;
  if (pairs != 0) {
    const unsigned second = static_cast<unsigned>(31 - std::countl_zero(pairs));
    const int apart = Count(second ^ 7u);
    int moved = -1;
    if (apart == 1) moved = std::countr_zero(~second & 7u);
    if (apart == 2) moved = std::countr_zero(second);
    if (moved > 0) {
      on = Swap(on, 0, moved);
      dc = Swap(dc, 0, moved);
    }
    shapeIndex = apart;
  }
  const uint8_t keep = kKeep[shapeIndex];
  const uint16_t singles = static_cast<uint16_t>(dc & (keep * 0x0101u));
  if (Count(singles) > kMaxCompletionBits) {
    return Search(static_cast<uint16_t>(f.on & f.care),
                  static_cast<uint16_t>((f.on & f.care) | ~f.care));
  }
  const auto& squeeze = t.squeeze[shapeIndex];
  const int width = Count(keep);
  auto index = [&](uint16_t g) {
    return static_cast<unsigned>(squeeze[g & 0xFF] | squeeze[g >> 8] << width);
  };
  const uint16_t* table = shapeIndex == 0 ? t.shape0.data() : t.shape[shapeIndex - 1].data();
  const unsigned base = index(on);
  const unsigned rest = index(singles);
  return Unpack(LeastOverSubsets(rest, [&](unsigned s) { return table[base | s]; }));
}

}  // namespace ormelo
