// TEMPORARY stand-in, see the header. Primes by splitting on the highest
// variable (a prime either skips it and is a prime of both halves' product,
// or keeps it and is a prime of one half that the other half does not
// hold), then the cheapest cover of the on points by branch and bound.
#include "optimum/minimiser_stand_in.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

namespace ormelo::standin {
namespace {

// Bit j of kVar[v] is bit v of j, so each word is the truth table of variable v over 64 points:
// kVar[1] repeats 1100, points 2 and 3 of every four.
constexpr uint64_t kVar[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                              0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

// The valid bits of a table word: n = 2 gives 0xF. From n = 6 the word is full, and the shift by
// 64 would be undefined.
constexpr uint64_t WidthMask(int n) {
  return n >= 6 ? ~uint64_t{0} : (uint64_t{1} << (1u << n)) - 1;
}

// The points of a cube within one word, over the low min(n, 6) variables.
uint64_t LowMask(const Cube& q, int n) {
  // Each literal halves the points left. With n = 3, care 101 and value 001 in binary, m goes
  // 0xFF, 0xAA, 0x0A: points 1 and 3.
  uint64_t m = WidthMask(n);
  const int low = std::min(n, 6);
  for (int v = 0; v < low; ++v) {
    const uint64_t bit = uint64_t{1} << v;
    if (q.care & bit) m &= (q.value & bit) ? kVar[v] : ~kVar[v];
  }
  return m;
}

// Calls visit(word, mask) for every word the cube touches.
template <typename Visit>
bool ForWords(const Cube& q, int n, Visit visit) {
  // Variables from 6 up pick the word, the lower six the bits in it, so one mask serves all words.
  // A false from visit ends the walk and is the result.
  const uint64_t low = LowMask(q, n);
  if (n <= 6) return visit(size_t{0}, low);
  const uint64_t highBits = (uint64_t{1} << (n - 6)) - 1;
  // Needs value to be 0 wherever care is 0: a stray bit would stay set in each word index and the
  // walk would miss words.
  const uint64_t hv = (q.value >> 6) & highBits;
  const uint64_t free = ~(q.care >> 6) & highBits;
  uint64_t s = 0;
  do {
    if (!visit(static_cast<size_t>(hv | s), low)) return false;
    // The next subset of free in rising order, 0 again after the last: free = 5 gives 0, 1, 4, 5,
    // then 0.
    s = (s - free) & free;
  } while (s != 0);
  return true;
}

bool IsImplicant(const Cube& q, const uint64_t* f, int n) {
  return ForWords(q, n, [&](size_t w, uint64_t m) { return (m & ~f[w]) == 0; });
}

// The walk goes on while the words share no point, so one cut short means a common point; hence
// the negation.
bool Touches(const Cube& q, const uint64_t* f, int n) {
  return !ForWords(q, n, [&](size_t w, uint64_t m) { return (m & f[w]) == 0; });
}

struct SmallCube {
  uint64_t mask;
  uint8_t care;
  uint8_t value;
};

// Every cube over n <= 6 variables, indexed by base-3 digits (0: primed,
// 1: plain, 2: absent), variable 0 the lowest digit.
const std::vector<SmallCube>& SmallCubes(int n) {
  // Filled once, on the first call, for n from 0 to 6; the references handed out stay valid after
  // that.
  static const std::array<std::vector<SmallCube>, 7> all = [] {
    std::array<std::vector<SmallCube>, 7> out;
    for (int k = 0; k <= 6; ++k) {
      int count = 1;
      for (int i = 0; i < k; ++i) count *= 3;
      out[k].resize(static_cast<size_t>(count));
      for (int idx = 0; idx < count; ++idx) {
        SmallCube c{WidthMask(k), 0, 0};
        int rest = idx;
        // For k = 2, idx 5 has digits 2 and then 1: variable 0 is absent and variable 1 plain, so
        // care = value = 2 and mask = 0xC.
        for (int v = 0; v < k; ++v, rest /= 3) {
          const int d = rest % 3;
          if (d == 2) continue;
          c.care = static_cast<uint8_t>(c.care | 1u << v);
          if (d == 1) c.value = static_cast<uint8_t>(c.value | 1u << v);
          c.mask &= d == 1 ? kVar[v] : ~kVar[v];
        }
        out[k][static_cast<size_t>(idx)] = c;
      }
    }
    return out;
  }();
  return all[static_cast<size_t>(n)];
}

// Dropping a literal turns its digit d into 2, which adds (2 - d) * 3^v to the index. Trying one
// literal at a time is enough: an implicant that holds this cube and is larger also holds an
// implicant just one literal wider.
void SmallPrimes(uint64_t f, int n, std::vector<Cube>& out) {
  const auto& cubes = SmallCubes(n);
  const size_t count = cubes.size();
  std::array<bool, 729> implicant{};
  for (size_t i = 0; i < count; ++i) implicant[i] = (cubes[i].mask & ~f) == 0;
  for (size_t i = 0; i < count; ++i) {
    if (!implicant[i]) continue;
    bool prime = true;
    size_t weight = 1;
    size_t rest = i;
    for (int v = 0; v < n && prime; ++v, weight *= 3, rest /= 3) {
      const size_t d = rest % 3;
      if (d != 2 && implicant[i + (2 - d) * weight]) prime = false;
    }
    if (prime) out.push_back(Cube{cubes[i].value, cubes[i].care});
  }
}

// Appends to out and never clears it. For n > 6, f has 2^(n-6) words, the lower half for variable
// n - 1 at 0 and the upper half for it at 1.
void Primes(const uint64_t* f, int n, std::vector<Cube>& out) {
  if (n <= 6) {
    SmallPrimes(f[0] & WidthMask(n), n, out);
    return;
  }
  const size_t words = size_t{1} << (n - 6);
  bool zero = true, one = true;
  for (size_t w = 0; w < words; ++w) {
    zero = zero && f[w] == 0;
    one = one && f[w] == ~uint64_t{0};
  }
  if (zero) return;
  // The free cube is the only prime of the constant 1, so the recursion can stop here.
  if (one) {
    out.push_back(Cube{0, 0});
    return;
  }
  const size_t half = words / 2;
  const uint64_t* f0 = f;
  const uint64_t* f1 = f + half;
  std::vector<uint64_t> both(half);
  for (size_t w = 0; w < half; ++w) both[w] = f0[w] & f1[w];
  const uint64_t top = uint64_t{1} << (n - 1);
  // These primes lack the top literal and those of the halves below carry it in either sense, so
  // the three groups never share a cube.
  Primes(both.data(), n - 1, out);
  std::vector<Cube> part;
  Primes(f0, n - 1, part);
  for (const Cube& q : part)
    if (!IsImplicant(q, f1, n - 1)) out.push_back(Cube{q.value, q.care | top});
  // Needed because Primes appends: the lower half's cubes would otherwise be taken as the upper
  // half's too.
  part.clear();
  Primes(f1, n - 1, part);
  for (const Cube& q : part)
    if (!IsImplicant(q, f0, n - 1)) out.push_back(Cube{q.value | top, q.care | top});
}

constexpr SopCost kInfinite{1 << 30, 1 << 30};

// Branch and bound over the primes: branch on the row with fewest primes
// left, each prime in turn and then banned; bound by rows that share no
// prime.
class CoverSolver {
 public:
  // rowPrimes holds one bit set of primes per row, pw_ words each; primeRows_ is the same matrix
  // turned round, so that choosing a prime clears its rows word by word.
  CoverSolver(std::vector<uint64_t> rowPrimes, size_t rows, std::vector<int32_t> literals)
      : rows_(rows),
        primes_(literals.size()),
        pw_((primes_ + 63) / 64),
        rw_((rows + 63) / 64),
        rowPrimes_(std::move(rowPrimes)),
        literals_(std::move(literals)),
        primeRows_(primes_ * rw_, 0) {
    for (size_t r = 0; r < rows_; ++r)
      for (size_t p = 0; p < primes_; ++p)
        if ((rowPrimes_[r * pw_ + p / 64] >> (p % 64)) & 1u)
          primeRows_[p * rw_ + r / 64] |= uint64_t{1} << (r % 64);
    // Rows with few primes come first: they clash less with one another, so more of them tend to
    // count in the bound. The stable sort keeps ties in row order.
    order_.resize(rows_);
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::vector<int> size(rows_);
    for (size_t r = 0; r < rows_; ++r)
      for (size_t w = 0; w < pw_; ++w) size[r] += std::popcount(rowPrimes_[r * pw_ + w]);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return size[a] < size[b]; });
  }

  void Run() {
    std::vector<uint64_t> uncovered(rw_, 0);
    for (size_t r = 0; r < rows_; ++r) uncovered[r / 64] |= uint64_t{1} << (r % 64);
    std::vector<uint64_t> banned(pw_, 0);
    Visit(uncovered, banned, SopCost{});
  }

  SopCost Best() const { return best_; }
  const std::vector<size_t>& Chosen() const { return bestChosen_; }

 private:
  // banned is a copy because the loop at the end adds to it, and those bans must not reach the
  // caller's other branches.
  void Visit(const std::vector<uint64_t>& uncovered, std::vector<uint64_t> banned, SopCost cost) {
    std::vector<uint64_t> used(pw_, 0);
    SopCost bound;
    size_t branch = rows_;
    int branchSize = 1 << 30;
    bool any = false;
    for (const size_t r : order_) {
      if (((uncovered[r / 64] >> (r % 64)) & 1u) == 0) continue;
      any = true;
      const uint64_t* row = &rowPrimes_[r * pw_];
      int size = 0;
      bool disjoint = true;
      for (size_t w = 0; w < pw_; ++w) {
        const uint64_t allowed = row[w] & ~banned[w];
        size += std::popcount(allowed);
        if (allowed & used[w]) disjoint = false;
      }
      // This row can no longer be covered without a banned prime, so nothing below here is a
      // cover.
      if (size == 0) return;
      if (size < branchSize) {
        branchSize = size;
        branch = r;
      }
      // No prime covers two of the rows counted, so their cheapest primes add up. Rows {D}, {A,
      // B}, {B, C} with 3, 2, 4 and 5 literals for D, A, B and C: the first two give 3 + 2
      // literals and 2 products, the third shares B and is skipped.
      if (!disjoint) continue;
      int least = 1 << 30;
      for (size_t w = 0; w < pw_; ++w) {
        uint64_t allowed = row[w] & ~banned[w];
        used[w] |= allowed;
        while (allowed) {
          const size_t p = w * 64 + static_cast<size_t>(std::countr_zero(allowed));
          allowed &= allowed - 1;
          least = std::min(least, literals_[p]);
        }
      }
      bound += SopCost{least, 1};
    }
    if (!any) {
      if (cost < best_) {
        best_ = cost;
        bestChosen_ = chosen_;
      }
      return;
    }
    // Ties are cut as well, so the first cover found at the least cost is the one kept.
    if (cost + bound >= best_) return;
    std::vector<size_t> candidates;
    const uint64_t* row = &rowPrimes_[branch * pw_];
    for (size_t w = 0; w < pw_; ++w) {
      uint64_t allowed = row[w] & ~banned[w];
      while (allowed) {
        candidates.push_back(w * 64 + static_cast<size_t>(std::countr_zero(allowed)));
        allowed &= allowed - 1;
      }
    }
    // Cheap primes first, to reach a good cover early and cut more of the later branches.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](size_t a, size_t b) { return literals_[a] < literals_[b]; });
    std::vector<uint64_t> next(rw_);
    for (const size_t p : candidates) {
      for (size_t w = 0; w < rw_; ++w) next[w] = uncovered[w] & ~primeRows_[p * rw_ + w];
      chosen_.push_back(p);
      Visit(next, banned, cost + SopCost{literals_[p], 1});
      chosen_.pop_back();
      // All covers with p have just been searched, so the later candidates look only at covers
      // without it and no set of primes is tried twice.
      banned[p / 64] |= uint64_t{1} << (p % 64);
    }
  }

  // The order of these members matters: primes_ is read from the literals argument before
  // literals_ moves it away, and the sizes must be set before primeRows_ uses them.
  size_t rows_, primes_, pw_, rw_;
  std::vector<uint64_t> rowPrimes_;
  std::vector<int32_t> literals_;
  std::vector<uint64_t> primeRows_;
  std::vector<size_t> order_;
  std::vector<size_t> chosen_;
  std::vector<size_t> bestChosen_;
  SopCost best_ = kInfinite;
};

// No cubes at all stand for the constant 0.
struct Solved {
  SopCost cost;
  std::vector<Cube> cubes;  // {care 0} alone: the constant 1
};

Solved Solve(const TruthTable& f) {
  const int n = f.variables;
  const size_t words = TableWords(n);
  const uint64_t width = WidthMask(n);
  std::vector<uint64_t> on(words), allowed(words);
  bool empty = true, full = true;
  for (size_t w = 0; w < words; ++w) {
    // Points outside care may be covered but need not be, whatever their on bit says: on 0110 with
    // care 0011 leaves on = 0010 and allowed = 1110.
    on[w] = f.on[w] & f.care[w] & width;
    allowed[w] = (on[w] | ~f.care[w]) & width;
    empty = empty && on[w] == 0;
    full = full && allowed[w] == width;
  }
  if (empty) return {};
  // Handled apart because the solver would charge one product for the free cube, while a constant
  // costs nothing here.
  if (full) return {SopCost{}, {Cube{0, 0}}};
  std::vector<Cube> all;
  Primes(allowed.data(), n, all);
  std::vector<Cube> primes;
  // A prime on don't-care points alone would cover no row. Each on point still lies in at least
  // one prime that stays, so no row is empty.
  for (const Cube& q : all)
    if (Touches(q, on.data(), n)) primes.push_back(q);
  // Fixes the prime numbers, and with them how the solver breaks ties.
  std::sort(primes.begin(), primes.end());
  // Rows: on points, numbered in point order.
  std::vector<size_t> rank(words + 1, 0);
  for (size_t w = 0; w < words; ++w)
    rank[w + 1] = rank[w] + static_cast<size_t>(std::popcount(on[w]));
  const size_t points = rank[words];
  const size_t pw = (primes.size() + 63) / 64;
  std::vector<uint64_t> rowPrimes(points * pw, 0);
  for (size_t p = 0; p < primes.size(); ++p)
    ForWords(primes[p], n, [&](size_t w, uint64_t m) {
      uint64_t bits = m & on[w];
      while (bits) {
        const int b = std::countr_zero(bits);
        // On points in earlier words plus those lower in this one: with on[0] = 10110, bit 4 has
        // two below it and is row 2.
        const size_t row =
            rank[w] + static_cast<size_t>(std::popcount(on[w] & ((uint64_t{1} << b) - 1)));
        bits &= bits - 1;
        rowPrimes[row * pw + p / 64] |= uint64_t{1} << (p % 64);
      }
      return true;
    });
  // Equal rows once, and a row that holds another's primes and more goes:
  // covering the smaller covers it.
  std::vector<size_t> ids(points);
  std::iota(ids.begin(), ids.end(), size_t{0});
  auto rowLess = [&](size_t a, size_t b) {
    return std::lexicographical_compare(&rowPrimes[a * pw], &rowPrimes[a * pw] + pw,
                                        &rowPrimes[b * pw], &rowPrimes[b * pw] + pw);
  };
  // The order itself has no meaning; it only brings equal rows together for unique.
  std::sort(ids.begin(), ids.end(), rowLess);
  ids.erase(std::unique(ids.begin(), ids.end(),
                        [&](size_t a, size_t b) { return !rowLess(a, b) && !rowLess(b, a); }),
            ids.end());
  std::vector<size_t> kept;
  // Equal rows must be gone by now, as each would count as a subset of the other and both would be
  // dropped. Every pair is compared, so large sets skip this; the least cost stays the same, with
  // more rows to search.
  if (ids.size() <= 3000) {
    for (const size_t a : ids) {
      bool dominated = false;
      for (const size_t b : ids) {
        if (a == b) continue;
        bool subset = true;
        for (size_t w = 0; w < pw && subset; ++w)
          subset = (rowPrimes[b * pw + w] & ~rowPrimes[a * pw + w]) == 0;
        if (subset) {
          dominated = true;
          break;
        }
      }
      if (!dominated) kept.push_back(a);
    }
  } else {
    kept = ids;
  }
  std::vector<uint64_t> rows(kept.size() * pw);
  for (size_t i = 0; i < kept.size(); ++i)
    std::copy(&rowPrimes[kept[i] * pw], &rowPrimes[kept[i] * pw] + pw, &rows[i * pw]);
  std::vector<int32_t> literals;
  for (const Cube& q : primes) literals.push_back(q.Literals());
  CoverSolver solver(std::move(rows), kept.size(), std::move(literals));
  solver.Run();
  Solved out;
  out.cost = solver.Best();
  for (const size_t p : solver.Chosen()) out.cubes.push_back(primes[p]);
  std::sort(out.cubes.begin(), out.cubes.end());
  return out;
}

// Splits q until each piece lies in a single cube or meets none. Cubes that miss q miss both of
// its halves, so only the touching ones are passed down.
bool CubeInCover(const Cube& q, const std::vector<const Cube*>& cubes) {
  std::vector<const Cube*> touching;
  for (const Cube* c : cubes) {
    if (!c->Overlaps(q)) continue;
    if (c->Contains(q)) return true;
    touching.push_back(c);
  }
  if (touching.empty()) return false;
  // The first touching cube overlaps q without containing it, so it has a literal on a variable q
  // leaves free and split is not 0. The lowest such bit is taken: 1100 gives 0100. Each split
  // fixes one more variable, which ends the recursion.
  const uint64_t split = touching.front()->care & ~q.care;
  const uint64_t bit = split & (~split + 1);
  return CubeInCover(Cube{q.value, q.care | bit}, touching) &&
         CubeInCover(Cube{q.value | bit, q.care | bit}, touching);
}

}  // namespace

// Runs the whole search and drops the cubes; asking for the cover as well solves the function
// again.
SopCost ExactMinimumCost(const TruthTable& f) { return Solve(f).cost; }

Cover ExactMinimumCover(const TruthTable& f) {
  Cover cover;
  cover.variables = f.variables;
  cover.cubes = Solve(f).cubes;
  return cover;
}

// Grows each on cube not yet held until no literal can go without meeting off. The result depends
// on the order of on and need not be minimal. on and off must not overlap, since a cube is only
// checked against off when it is widened.
Cover HeuristicCover(int32_t variables, const std::vector<Cube>& on, const std::vector<Cube>& off) {
  std::vector<Cube> grown;
  for (const Cube& c : on) {
    bool held = false;
    for (const Cube& g : grown) held = held || g.Contains(c);
    if (held) continue;
    Cube e = c;
    // One pass is enough: a literal that clashed once would clash again after later drops, as the
    // cube only gets larger. With on 11 and off 00, variable 1 goes, then dropping variable 0
    // would reach 00, so it stays.
    for (int v = variables - 1; v >= 0; --v) {
      const uint64_t bit = uint64_t{1} << v;
      if ((e.care & bit) == 0) continue;
      const Cube wider{e.value & ~bit, e.care & ~bit};
      bool clash = false;
      for (const Cube& o : off)
        if (o.Overlaps(wider)) {
          clash = true;
          break;
        }
      if (!clash) e = wider;
    }
    grown.push_back(e);
  }
  // Duplicates must go before the containment pass below, where two equal cubes would each remove
  // the other.
  std::sort(grown.begin(), grown.end());
  grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
  Cover cover;
  cover.variables = variables;
  for (size_t i = 0; i < grown.size(); ++i) {
    bool inside = false;
    for (size_t j = 0; j < grown.size() && !inside; ++j)
      inside = j != i && grown[j].Contains(grown[i]);
    if (!inside) cover.cubes.push_back(grown[i]);
  }
  // A cover that is everything is the constant 1.
  for (const Cube& c : cover.cubes)
    if (c.care == 0) cover.cubes = {Cube{0, 0}};
  return cover;
}

// Points in neither on nor off may fall either way. An on cube may be covered by several cubes
// together, so containment in a single one is not required.
bool CoverImplements(const Cover& cover, const std::vector<Cube>& on,
                     const std::vector<Cube>& off) {
  for (const Cube& c : cover.cubes)
    for (const Cube& o : off)
      if (c.Overlaps(o)) return false;
  std::vector<const Cube*> cubes;
  for (const Cube& c : cover.cubes) cubes.push_back(&c);
  for (const Cube& o : on)
    if (!CubeInCover(o, cubes)) return false;
  return true;
}

}  // namespace ormelo::standin
