/*
 * Finds minimum sums of products of a truth table, packed 64 points to a word. GeneratePrimes
 * lists the prime implicants that meet the on-set, Prepare turns them into a weighted covering
 * matrix with one row per on-point and one column per prime, and the cover solver picks the
 * cheapest columns. A minimiser keeps its buffers between calls, so each new preparation
 * overwrites the primes and matrix of the last one, and one object cannot serve two calls at once.
 * Budgeted calls give up by returning nothing.
 */
#include "logic/exact.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>

#include "logic/scratch.h"
#include "logic/stop.h"
#include "logic/unate_cover.h"

namespace ormelo {

namespace {

// Points whose bit b is 0, for the bits inside one word.
constexpr uint64_t kLow[6] = {0x5555555555555555, 0x3333333333333333, 0x0F0F0F0F0F0F0F0F,
                              0x00FF00FF00FF00FF, 0x0000FFFF0000FFFF, 0x00000000FFFFFFFF};

// Each point's value swapped with its neighbour across bit b < 6.
uint64_t SwapInWord(uint64_t x, int32_t b) {
  // For b = 1 the shift is 2: points 0 and 1 change places with 2 and 3, and so on through the
  // word.
  const int32_t s = 1 << b;
  return ((x & kLow[b]) << s) | ((x >> s) & kLow[b]);
}

// The bits of a word that stand for real points. Two variables give (2 << 3) - 1 = 15, four
// points; from six variables on the whole word is used.
uint64_t UsedBits(int32_t variables) {
  return variables >= 6 ? ~uint64_t{0} : (uint64_t{2} << ((1 << variables) - 1)) - 1;
}

// Products weigh literals first, then one for the product itself.
constexpr int32_t kProductBits = 24;
// Literals sit above bit 24 and each product adds 1 below, so plain addition of weights compares
// literals first. Products of 2 and 1 literals sum to (3 << 24) + 2, which CostOf splits into 3
// literals and 2 products. This holds while a cover has fewer than 2^24 products.
constexpr int64_t Weight(int32_t literals) { return (int64_t{literals} << kProductBits) + 1; }
SopCost CostOf(int64_t weight) {
  return SopCost{static_cast<int32_t>(weight >> kProductBits),
                 static_cast<int32_t>(weight & ((int64_t{1} << kProductBits) - 1))};
}

}  // namespace

// A new table is the constant 0: every point is cared for and none is on.
TruthTable::TruthTable(int32_t vars)
    : variables(vars), on(Words(vars), 0), care(Words(vars), UsedBits(vars)) {
  assert(vars >= 0 && vars <= kMaxTruthTableVariables);
}

// Point p lives in word p / 64 at bit p % 64, so point 70 is bit 6 of word 1. The caller must keep
// p below 2^variables.
void TruthTable::SetOn(uint64_t p) {
  on[p >> 6] |= uint64_t{1} << (p & 63);
  care[p >> 6] |= uint64_t{1} << (p & 63);
}
void TruthTable::SetOff(uint64_t p) {
  on[p >> 6] &= ~(uint64_t{1} << (p & 63));
  care[p >> 6] |= uint64_t{1} << (p & 63);
}
// Clears the on bit as well, so a don't-care point is written one way only by these setters.
void TruthTable::SetDontCare(uint64_t p) {
  on[p >> 6] &= ~(uint64_t{1} << (p & 63));
  care[p >> 6] &= ~(uint64_t{1} << (p & 63));
}
// Both this and IsOff are false for a don't-care point.
bool TruthTable::IsOn(uint64_t p) const { return ((on[p >> 6] & care[p >> 6]) >> (p & 63)) & 1; }
bool TruthTable::IsOff(uint64_t p) const { return ((~on[p >> 6] & care[p >> 6]) >> (p & 63)) & 1; }

struct ExactMinimiser::Impl {
  enum class Kind { Zero, One, Cover, OverBudget };

  // Costs of recent functions of up to kCachedVariables variables, one
  // slot per hash: the cared on-set and the care set, then the cost.
  static constexpr int32_t kCachedVariables = 10;
  static constexpr size_t kSlotWords = 2 * 16 + 1;
  std::vector<uint64_t> cache;  // empty: off
  size_t cacheSlots = 0;
  uint64_t key[2 * 16] = {};
  size_t keyWords = 0;
  uint64_t tag = 0;  // the variables and the key's length; never 0

  // Leaves the key, its length and the tag in members, which Hit and Store then read, so it has to
  // run for the same function before either of them. With a null result those members keep their
  // old contents.
  uint64_t* Lookup(const TruthTable& f) {
    if (cache.empty() || f.variables > kCachedVariables) return nullptr;
    const size_t w = TruthTable::Words(f.variables);
    const uint64_t used = UsedBits(f.variables);
    uint64_t h = static_cast<uint64_t>(f.variables) * 0x9E3779B97F4A7C15u;
    for (size_t i = 0; i < w; ++i) {
      // Masking with care makes tables that differ only in the on bits of don't-care points share
      // one key.
      key[i] = f.on[i] & f.care[i] & used;
      key[w + i] = f.care[i] & used;
      h = (h ^ key[i]) * 0xC2B2AE3D27D4EB4Fu;
      h = (h ^ key[w + i]) * 0x165667B19E3779F9u;
    }
    keyWords = 2 * w;
    tag = (static_cast<uint64_t>(f.variables) << 16) | (keyWords + 1);
    h ^= static_cast<uint64_t>(f.variables) << 56;
    return &cache[(h >> 17) % cacheSlots * kSlotWords];
  }
  // The slot's cost when it holds f, else nothing.
  std::optional<SopCost> Hit(const uint64_t* slot) const {
    if (slot[0] != tag) return std::nullopt;
    // Different functions can hash to the same slot, so the whole key is compared, not just the
    // hash.
    for (size_t i = 0; i < keyWords; ++i)
      if (slot[1 + i] != key[i]) return std::nullopt;
    const uint64_t packed = slot[1 + keyWords];
    return SopCost{static_cast<int32_t>(packed >> 32), static_cast<int32_t>(packed & 0xFFFFFFFF)};
  }
  void Store(uint64_t* slot, SopCost c) const {
    slot[0] = tag;
    for (size_t i = 0; i < keyWords; ++i) slot[1 + i] = key[i];
    slot[1 + keyWords] = (static_cast<uint64_t>(static_cast<uint32_t>(c.literals)) << 32) |
                         static_cast<uint32_t>(c.products);
  }

  int32_t n = 0;
  size_t words = 0;
  std::vector<uint64_t> onSet;  // cared on-points
  // Depth d owns 2 * words entries, so a child of Visit writes its own tables and the parent's
  // stay intact for its next branch.
  std::vector<uint64_t> level;  // per depth: T and E below
  std::vector<int32_t> prefix;  // on-points before each word
  std::vector<Cube> primes;
  std::vector<int32_t> chosen;
  detail::UnateCover cover;
  // GeneratePrimes resets the count and Prepare goes on adding to it, so one budget spans both
  // stages.
  int64_t work = 0, workLimit = INT64_MAX;

  // What the covering may still spend; no budget stays no budget.
  int64_t Left(int64_t budget) const { return budget == INT64_MAX ? budget : budget - work; }

  uint64_t* T(int32_t d) { return &level[static_cast<size_t>(d) * 2 * words]; }
  uint64_t* E(int32_t d) { return T(d) + words; }

  // Primes with s free, for every set of free variables s grown from `next`.
  // T(d): points p whose cube (p, s) lies inside on + don't-care; E(d):
  // those whose cube meets the on-set. `canonical`: the points of a word
  // with no low bit of s set.
  void Visit(int32_t d, uint64_t s, int32_t next, uint64_t canonical) {
    // Only points with no bit of s set stand for a cube, and only their
    // values are kept: whole words are skipped for the high bits of s.
    const size_t freeWords = (words - 1) & ~static_cast<size_t>(s >> 6);
    // The charge grows with the number of words scanned: 10 variables with none free scan 16
    // words, 16 * 18 / 256 + 1 = 2.
    work += (int64_t{1} << detail::Popcount(freeWords)) * (n + 8) / 256 + 1;
    // Leaves the list of primes incomplete; GeneratePrimes sees the same overrun and reports
    // OverBudget.
    if (work > workLimit) return;
    StopPoint();
    const uint64_t* t = T(d);
    const uint64_t* e = E(d);
    const uint64_t allVars = (uint64_t{1} << n) - 1;
    const uint64_t careMask = allVars & ~s;
    size_t i = 0;
    do {
      uint64_t p = t[i] & e[i] & canonical;
      // Prime: no bound variable can be freed.
      for (int32_t b = 0; b < n && p != 0; ++b) {
        if ((s >> b) & 1) continue;
        // Drops the points whose neighbour across b is also an implicant, since the two join into
        // a larger one. For a function equal to variable 0 over two variables, T(0) holds points 1
        // and 3; they are neighbours across bit 1, so neither is prime, and the prime appears once
        // bit 1 is free.
        p &= b < 6 ? ~SwapInWord(t[i], b) : ~t[i ^ (size_t{1} << (b - 6))];
      }
      for (; p != 0; p &= p - 1) {
        const uint64_t point = (uint64_t{i} << 6) | static_cast<uint64_t>(std::countr_zero(p));
        primes.push_back(Cube{point & careMask, careMask});
      }
      // Steps through the subsets of freeWords in ascending order and returns to 0 after the last:
      // for binary 101 it visits 0, 1, 4, 5.
      i = (i - freeWords) & freeWords;
    } while (i != 0);
    // Free variables are added in ascending order only, so each set s is reached along one path
    // and no prime is listed twice.
    for (int32_t b = next; b < n; ++b) {
      uint64_t* t2 = T(d + 1);
      uint64_t* e2 = E(d + 1);
      uint64_t meets = 0;
      if (b < 6) {
        const uint64_t canonical2 = canonical & kLow[b];
        i = 0;
        do {
          // With b freed the cube is both halves together: it is an implicant when both halves
          // are, and meets the on-set when either does.
          t2[i] = t[i] & SwapInWord(t[i], b);
          e2[i] = e[i] | SwapInWord(e[i], b);
          meets |= t2[i] & e2[i] & canonical2;
          i = (i - freeWords) & freeWords;
        } while (i != 0);
        // An implicant meeting the on-set contains one with fewer free
        // variables that does too.
        if (meets != 0) Visit(d + 1, s | (uint64_t{1} << b), b + 1, canonical2);
      } else {
        const size_t step = size_t{1} << (b - 6);
        // Variables from 6 up select words, so freeing b = 8 pairs words 4 apart. Only the word
        // without that bit is written, and the child's freeWords skips the other.
        const size_t free2 = freeWords & ~step;
        i = 0;
        do {
          t2[i] = t[i] & t[i | step];
          e2[i] = e[i] | e[i | step];
          meets |= t2[i] & e2[i] & canonical;
          i = (i - free2) & free2;
        } while (i != 0);
        if (meets != 0) Visit(d + 1, s | (uint64_t{1} << b), b + 1, canonical);
      }
      if (work > workLimit) return;
    }
  }

  Kind GeneratePrimes(const TruthTable& f, int64_t budget) {
    work = 0;
    workLimit = budget;
    n = f.variables;
    words = TruthTable::Words(n);
    const uint64_t used = UsedBits(n);
    onSet.resize(words);
    level.resize(static_cast<size_t>(n + 2) * 2 * words);
    bool any = false;
    for (size_t i = 0; i < words; ++i) {
      onSet[i] = f.on[i] & f.care[i] & used;
      // Don't-care points may be covered, so they count as implicants here, but they are left out
      // of E. A prime made only of them would add cost and cover no row, and is not generated.
      T(0)[i] = (f.on[i] | ~f.care[i]) & used;
      E(0)[i] = onSet[i];
      any |= onSet[i] != 0;
    }
    // Returns before the primes are cleared, so after Zero the list may still hold those of an
    // earlier function and must not be read.
    if (!any) return Kind::Zero;
    primes.clear();
    Visit(0, 0, 0, used);
    if (work > workLimit) return Kind::OverBudget;
    // The one prime without literals means that no point is off.
    if (primes.size() == 1 && primes[0].care == 0) return Kind::One;
    return Kind::Cover;
  }

  Kind Prepare(const TruthTable& f, int64_t budget) {
    const Kind kind = GeneratePrimes(f, budget);
    if (kind != Kind::Cover) return kind;
    const uint64_t used = UsedBits(n);

    prefix.resize(words + 1);
    prefix[0] = 0;
    // Running totals give the on-points consecutive row numbers across the words.
    for (size_t i = 0; i < words; ++i) prefix[i + 1] = prefix[i] + detail::Popcount(onSet[i]);
    const int32_t rows = prefix[words];
    const int32_t columns = static_cast<int32_t>(primes.size());
    // The covering matrix must fit in memory.
    if (workLimit != INT64_MAX &&
        static_cast<int64_t>(columns) * ((rows + 63) / 64) > detail::UnateCover::kMaxMatrixWords)
      return Kind::OverBudget;
    cover.Reset(rows, columns);
    for (int32_t c = 0; c < columns; ++c) {
      const Cube& cube = primes[static_cast<size_t>(c)];
      cover.SetWeight(c, Weight(detail::Popcount(cube.care)));
      // Narrows to the points of a word that agree with the cube's literals on variables 0 to 5;
      // the higher literals choose the words below.
      uint64_t low = used;
      for (int32_t b = 0; b < std::min(n, 6); ++b) {
        if (((cube.care >> b) & 1) == 0) continue;
        low &= ((cube.value >> b) & 1) != 0 ? ~kLow[b] : kLow[b];
      }
      const size_t highCare = static_cast<size_t>(cube.care >> 6);
      const size_t highValue = static_cast<size_t>(cube.value >> 6);
      uint64_t* col = cover.Column(c);
      const size_t freeWords = (words - 1) & ~highCare;
      size_t sub = 0;
      do {
        // The index is taken before sub advances, so the first round uses subset 0 and the loop
        // ends when sub comes back to it.
        const size_t i = highValue | sub;
        sub = (sub - freeWords) & freeWords;
        const uint64_t w = onSet[i];
        for (uint64_t bits = low & w; bits != 0; bits &= bits - 1) {
          const int32_t bit = std::countr_zero(bits);
          // The row is the point's rank among the on-points. In a word 10110, bit 4 has two
          // on-points below it, so its row is prefix[i] + 2.
          const int32_t r = prefix[i] + detail::Popcount(w & ((uint64_t{1} << bit) - 1));
          col[r >> 6] |= uint64_t{1} << (r & 63);
        }
        work += static_cast<int64_t>(detail::Popcount(low & w)) >> 6;
      } while (sub != 0);
      if (work > workLimit) return Kind::OverBudget;
      StopPoint();
    }
    uint64_t* req = cover.Required();
    // Each on-point becomes a row the cover must meet; off and don't-care points have no row.
    for (int32_t r = 0; r < rows; ++r) req[r >> 6] |= uint64_t{1} << (r & 63);
    return Kind::Cover;
  }
};

ExactMinimiser::ExactMinimiser() : impl_(std::make_unique<Impl>()) {}
// The destructor and moves are defined here because the owning pointer needs Impl to be complete.
// A moved-from minimiser has no Impl left and can only be assigned to or destroyed.
ExactMinimiser::~ExactMinimiser() = default;
ExactMinimiser::ExactMinimiser(ExactMinimiser&&) noexcept = default;
ExactMinimiser& ExactMinimiser::operator=(ExactMinimiser&&) noexcept = default;

std::optional<SopCost> ExactMinimiser::MinimumCost(const TruthTable& f, int64_t nodeBudget) {
  uint64_t* slot = impl_->Lookup(f);
  // A known cost is returned whatever the budget, without touching the primes, the matrix or the
  // work count.
  if (slot != nullptr)
    if (const std::optional<SopCost> known = impl_->Hit(slot)) return known;
  const Impl::Kind kind = impl_->Prepare(f, nodeBudget);
  if (kind == Impl::Kind::OverBudget) return std::nullopt;
  // Stays at no literals and no products when the kind is Zero.
  SopCost result;
  if (kind == Impl::Kind::One) result = SopCost{0, 1};  // one product of no literal
  if (kind == Impl::Kind::Cover) {
    int64_t cost = 0;
    // Running out of budget returns before Store, so an unfinished search leaves nothing in the
    // cache.
    if (!impl_->cover.Solve(impl_->Left(nodeBudget), &cost, nullptr)) return std::nullopt;
    result = CostOf(cost);
  }
  if (slot != nullptr) impl_->Store(slot, result);
  return result;
}

// Forgets all earlier entries. Zeroed slots match no function because a tag is never 0, and a
// count of 0 turns the cache off.
void ExactMinimiser::SetCache(size_t slots) {
  impl_->cacheSlots = slots;
  impl_->cache.assign(slots * Impl::kSlotWords, 0);
}

std::optional<Cover> ExactMinimiser::MinimumCover(const TruthTable& f, int64_t nodeBudget) {
  Cover out;
  if (!MinimumCover(f, nodeBudget, out)) return std::nullopt;
  return out;
}

// Reuses the storage of out. When the budget runs out, out has the right variable count but no
// cubes, which would read as the constant 0, so the return value must be checked first.
bool ExactMinimiser::MinimumCover(const TruthTable& f, int64_t nodeBudget, Cover& out) {
  out.variables = f.variables;
  out.cubes.clear();
  const Impl::Kind kind = impl_->Prepare(f, nodeBudget);
  if (kind == Impl::Kind::OverBudget) return false;
  if (kind == Impl::Kind::Zero) return true;
  if (kind == Impl::Kind::One) {
    out.cubes.push_back(Cube{});
    return true;
  }
  int64_t cost = 0;
  if (!impl_->cover.Solve(impl_->Left(nodeBudget), &cost, &impl_->chosen)) return false;
  // Column c was built from primes[c], so chosen columns index that list directly. It must not be
  // regenerated between Prepare and here.
  for (const int32_t c : impl_->chosen) out.cubes.push_back(impl_->primes[static_cast<size_t>(c)]);
  // Makes the written order independent of the order in which the solver picked the columns.
  std::sort(out.cubes.begin(), out.cubes.end());
  return true;
}

// INT64_MAX stands for no budget: the work count cannot exceed it, so the preparation does not
// give up and the result is dereferenced unchecked.
SopCost ExactMinimiser::MinimumCost(const TruthTable& f) { return *MinimumCost(f, INT64_MAX); }

Cover ExactMinimiser::MinimumCover(const TruthTable& f) { return *MinimumCover(f, INT64_MAX); }

std::optional<std::vector<Cube>> ExactMinimiser::Primes(const TruthTable& f, int64_t budget) {
  const Impl::Kind kind = impl_->GeneratePrimes(f, budget);
  if (kind == Impl::Kind::OverBudget) return std::nullopt;
  // The list itself is not cleared for a function without on-points, hence a fresh empty one.
  if (kind == Impl::Kind::Zero) return std::vector<Cube>{};
  return impl_->primes;
}

// Counts prime generation and matrix building; what Solve spends is not added here.
int64_t ExactMinimiser::LastWork() const { return impl_->work; }

SopCost ExactMinimiser::LowerBound(const TruthTable& f) {
  const Impl::Kind kind = impl_->Prepare(f, INT64_MAX);
  if (kind == Impl::Kind::One) return SopCost{0, 1};
  if (kind != Impl::Kind::Cover) return SopCost{};
  const int64_t bound = impl_->cover.LowerBound();
  // A bound of INT64_MAX is no usable cost, so it falls back to zero, which is below or equal to
  // the cost of any cover.
  return bound == INT64_MAX ? SopCost{} : CostOf(bound);
}

SopCost ExactMinimumCost(const TruthTable& f) {
  return detail::Scratch<ExactMinimiser>()->MinimumCost(f);
}
Cover ExactMinimumCover(const TruthTable& f) {
  return detail::Scratch<ExactMinimiser>()->MinimumCover(f);
}
SopCost ExactLowerBound(const TruthTable& f) {
  return detail::Scratch<ExactMinimiser>()->LowerBound(f);
}

}  // namespace ormelo
