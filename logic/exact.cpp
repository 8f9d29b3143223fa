#include "logic/exact.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>

#include "logic/unate_cover.h"

namespace ormelo {

namespace {

// Points whose bit b is 0, for the bits inside one word.
constexpr uint64_t kLow[6] = {0x5555555555555555, 0x3333333333333333, 0x0F0F0F0F0F0F0F0F,
                              0x00FF00FF00FF00FF, 0x0000FFFF0000FFFF, 0x00000000FFFFFFFF};

// Each point's value swapped with its neighbour across bit b < 6.
uint64_t SwapInWord(uint64_t x, int32_t b) {
  const int32_t s = 1 << b;
  return ((x & kLow[b]) << s) | ((x >> s) & kLow[b]);
}

uint64_t UsedBits(int32_t variables) {
  return variables >= 6 ? ~uint64_t{0} : (uint64_t{2} << ((1 << variables) - 1)) - 1;
}

// Products weigh literals first, then one for the product itself.
constexpr int32_t kProductBits = 24;
constexpr int64_t Weight(int32_t literals) { return (int64_t{literals} << kProductBits) + 1; }
SopCost CostOf(int64_t weight) {
  return SopCost{static_cast<int32_t>(weight >> kProductBits),
                 static_cast<int32_t>(weight & ((int64_t{1} << kProductBits) - 1))};
}

}  // namespace

TruthTable::TruthTable(int32_t vars)
    : variables(vars), on(Words(vars), 0), care(Words(vars), UsedBits(vars)) {
  assert(vars >= 0 && vars <= kMaxTruthTableVariables);
}

void TruthTable::SetOn(uint64_t p) {
  on[p >> 6] |= uint64_t{1} << (p & 63);
  care[p >> 6] |= uint64_t{1} << (p & 63);
}
void TruthTable::SetOff(uint64_t p) {
  on[p >> 6] &= ~(uint64_t{1} << (p & 63));
  care[p >> 6] |= uint64_t{1} << (p & 63);
}
void TruthTable::SetDontCare(uint64_t p) {
  on[p >> 6] &= ~(uint64_t{1} << (p & 63));
  care[p >> 6] &= ~(uint64_t{1} << (p & 63));
}
bool TruthTable::IsOn(uint64_t p) const { return ((on[p >> 6] & care[p >> 6]) >> (p & 63)) & 1; }
bool TruthTable::IsOff(uint64_t p) const { return ((~on[p >> 6] & care[p >> 6]) >> (p & 63)) & 1; }

struct ExactMinimiser::Impl {
  enum class Kind { Zero, One, Cover, OverBudget };

  int32_t n = 0;
  size_t words = 0;
  std::vector<uint64_t> onSet;  // cared on-points
  std::vector<uint64_t> level;  // per depth: may-be-1 closure, meets-on, canonical
  std::vector<int32_t> prefix;  // on-points before each word
  std::vector<Cube> primes;
  std::vector<int32_t> chosen;
  detail::UnateCover cover;
  int64_t work = 0, workLimit = INT64_MAX;

  uint64_t* T(int32_t d) { return &level[static_cast<size_t>(d) * 3 * words]; }
  uint64_t* E(int32_t d) { return T(d) + words; }
  uint64_t* K(int32_t d) { return T(d) + 2 * words; }

  // Primes with s free, for every set of free variables s grown from `next`.
  // T(d): points p whose cube (p, s) lies inside on + don't-care; E(d):
  // those whose cube meets the on-set; K(d): points with no bit of s set,
  // one per cube.
  void Visit(int32_t d, uint64_t s, int32_t next) {
    work += static_cast<int64_t>(words / 16) + 1;
    if (work > workLimit) return;
    const uint64_t* t = T(d);
    const uint64_t* e = E(d);
    const uint64_t* k = K(d);
    const uint64_t allVars = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    const uint64_t careMask = allVars & ~s;
    for (size_t i = 0; i < words; ++i) {
      uint64_t p = t[i] & e[i] & k[i];
      if (p == 0) continue;
      // Prime: no bound variable can be freed.
      for (int32_t b = 0; b < n && p != 0; ++b) {
        if ((s >> b) & 1) continue;
        p &= b < 6 ? ~SwapInWord(t[i], b) : ~t[i ^ (size_t{1} << (b - 6))];
      }
      for (; p != 0; p &= p - 1) {
        const uint64_t point = (uint64_t{i} << 6) | static_cast<uint64_t>(std::countr_zero(p));
        primes.push_back(Cube{point & careMask, careMask});
      }
    }
    for (int32_t b = next; b < n; ++b) {
      uint64_t* t2 = T(d + 1);
      uint64_t* e2 = E(d + 1);
      uint64_t* k2 = K(d + 1);
      uint64_t meets = 0;
      if (b < 6) {
        for (size_t i = 0; i < words; ++i) {
          t2[i] = t[i] & SwapInWord(t[i], b);
          e2[i] = e[i] | SwapInWord(e[i], b);
          k2[i] = k[i] & kLow[b];
          meets |= t2[i] & onSet[i];
        }
      } else {
        const size_t step = size_t{1} << (b - 6);
        for (size_t i = 0; i < words; ++i) {
          t2[i] = t[i] & t[i ^ step];
          e2[i] = e[i] | e[i ^ step];
          k2[i] = (i & step) != 0 ? 0 : k[i];
          meets |= t2[i] & onSet[i];
        }
      }
      // A cube of the function that meets the on-set contains one with
      // fewer free variables that does too.
      if (meets != 0) Visit(d + 1, s | (uint64_t{1} << b), b + 1);
      if (work > workLimit) return;
    }
  }

  Kind Prepare(const TruthTable& f, int64_t budget) {
    work = 0;
    workLimit = budget;
    n = f.variables;
    words = TruthTable::Words(n);
    const uint64_t used = UsedBits(n);
    onSet.resize(words);
    level.resize(static_cast<size_t>(n + 2) * 3 * words);
    bool any = false;
    for (size_t i = 0; i < words; ++i) {
      onSet[i] = f.on[i] & f.care[i] & used;
      T(0)[i] = (f.on[i] | ~f.care[i]) & used;
      E(0)[i] = onSet[i];
      K(0)[i] = used;
      any |= onSet[i] != 0;
    }
    if (!any) return Kind::Zero;
    primes.clear();
    Visit(0, 0, 0);
    if (work > workLimit) return Kind::OverBudget;
    if (primes.size() == 1 && primes[0].care == 0) return Kind::One;

    prefix.resize(words + 1);
    prefix[0] = 0;
    for (size_t i = 0; i < words; ++i) prefix[i + 1] = prefix[i] + std::popcount(onSet[i]);
    const int32_t rows = prefix[words];
    const int32_t columns = static_cast<int32_t>(primes.size());
    // The covering matrix must fit in memory.
    if (static_cast<int64_t>(columns) * ((rows + 63) / 64) > (int64_t{1} << 23))
      return Kind::OverBudget;
    cover.Reset(rows, columns);
    for (int32_t c = 0; c < columns; ++c) {
      const Cube& cube = primes[static_cast<size_t>(c)];
      cover.SetWeight(c, Weight(std::popcount(cube.care)));
      uint64_t low = used;
      for (int32_t b = 0; b < std::min(n, 6); ++b) {
        if (((cube.care >> b) & 1) == 0) continue;
        low &= ((cube.value >> b) & 1) != 0 ? ~kLow[b] : kLow[b];
      }
      const size_t highCare = static_cast<size_t>(cube.care >> 6);
      const size_t highValue = static_cast<size_t>(cube.value >> 6);
      uint64_t* col = cover.Column(c);
      for (size_t i = highValue; i < words; ++i) {
        if ((i & highCare) != highValue) continue;
        const uint64_t w = onSet[i];
        for (uint64_t bits = low & w; bits != 0; bits &= bits - 1) {
          const int32_t bit = std::countr_zero(bits);
          const int32_t r = prefix[i] + std::popcount(w & ((uint64_t{1} << bit) - 1));
          col[r >> 6] |= uint64_t{1} << (r & 63);
        }
        work += static_cast<int64_t>(std::popcount(low & w)) >> 6;
      }
      if (work > workLimit) return Kind::OverBudget;
    }
    uint64_t* req = cover.Required();
    for (int32_t r = 0; r < rows; ++r) req[r >> 6] |= uint64_t{1} << (r & 63);
    return Kind::Cover;
  }
};

ExactMinimiser::ExactMinimiser() : impl_(std::make_unique<Impl>()) {}
ExactMinimiser::~ExactMinimiser() = default;
ExactMinimiser::ExactMinimiser(ExactMinimiser&&) noexcept = default;
ExactMinimiser& ExactMinimiser::operator=(ExactMinimiser&&) noexcept = default;

std::optional<SopCost> ExactMinimiser::MinimumCost(const TruthTable& f, int64_t nodeBudget) {
  const Impl::Kind kind = impl_->Prepare(f, nodeBudget);
  if (kind == Impl::Kind::OverBudget) return std::nullopt;
  if (kind != Impl::Kind::Cover) return SopCost{};
  int64_t cost = 0;
  if (!impl_->cover.Solve(nodeBudget - impl_->work, &cost, nullptr)) return std::nullopt;
  return CostOf(cost);
}

std::optional<Cover> ExactMinimiser::MinimumCover(const TruthTable& f, int64_t nodeBudget) {
  Cover out;
  out.variables = f.variables;
  const Impl::Kind kind = impl_->Prepare(f, nodeBudget);
  if (kind == Impl::Kind::OverBudget) return std::nullopt;
  if (kind == Impl::Kind::Zero) return out;
  if (kind == Impl::Kind::One) {
    out.cubes.push_back(Cube{});
    return out;
  }
  int64_t cost = 0;
  if (!impl_->cover.Solve(nodeBudget - impl_->work, &cost, &impl_->chosen)) return std::nullopt;
  for (const int32_t c : impl_->chosen) out.cubes.push_back(impl_->primes[static_cast<size_t>(c)]);
  std::sort(out.cubes.begin(), out.cubes.end());
  return out;
}

SopCost ExactMinimiser::MinimumCost(const TruthTable& f) { return *MinimumCost(f, INT64_MAX); }

Cover ExactMinimiser::MinimumCover(const TruthTable& f) { return *MinimumCover(f, INT64_MAX); }

SopCost ExactMinimiser::LowerBound(const TruthTable& f) {
  if (impl_->Prepare(f, INT64_MAX) != Impl::Kind::Cover) return SopCost{};
  return CostOf(impl_->cover.LowerBound());
}

namespace {
ExactMinimiser& ThreadMinimiser() {
  thread_local ExactMinimiser m;
  return m;
}
}  // namespace

SopCost ExactMinimumCost(const TruthTable& f) { return ThreadMinimiser().MinimumCost(f); }
Cover ExactMinimumCover(const TruthTable& f) { return ThreadMinimiser().MinimumCover(f); }
SopCost ExactLowerBound(const TruthTable& f) { return ThreadMinimiser().LowerBound(f); }

}  // namespace ormelo
