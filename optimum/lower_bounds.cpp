// An output's cover under any encoding, read state by state, is a cover of
// the symbolic function: each product (inputs I, a face of the code space)
// covers the points (x in I, s) of the states s coded in its face, and all
// of those states must allow 1 on I. A face of k code literals holds 2^(b-k)
// codes, each a state's or unused, so k >= b - floor(log2(m + unused)) where
// m is the number of states that allow 1 on all of I. A product therefore
// costs at least w(I) = literals(I) + that floor for m = |S(I)|, and the
// cover costs at least the least weighted cover by the implicants
// (I, S(I)). Any dual feasible price of the on points (the prices of the
// points of each implicant sum to at most its weight) is a lower bound of
// that; the same with unit weights bounds the products.
#include "optimum/lower_bounds.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace ormelo::detail {
namespace {

// Beyond this many inputs the 3^n input cubes are not worth listing.
constexpr int32_t kMostInputs = 12;
// Steps one function's prices may take; past it the points are thinned.
constexpr int64_t kPriceSteps = int64_t{1} << 24;

// The least code literals of a product whose face holds `states` of the
// machine's states and perhaps some of the `unused` codes.
int32_t CodeLiterals(int32_t states, int32_t bits, int32_t unused) {
  const auto room = static_cast<uint32_t>(states + unused);
  const int32_t fit = std::min(bits, static_cast<int32_t>(std::bit_width(room)) - 1);
  return bits - fit;
}

class SymbolicFloor {
 public:
  SymbolicFloor(int32_t inputs, int32_t bits, int32_t states)
      : inputs_(inputs), bits_(bits), unused_((1 << bits) - states) {
    pow3_.assign(static_cast<size_t>(inputs) + 1, 1);
    for (int32_t i = 1; i <= inputs; ++i)
      pow3_[static_cast<size_t>(i)] = pow3_[static_cast<size_t>(i) - 1] * 3;
  }

  // allowed[x]: the states where the function may be 1 at input x;
  // on[x]: those where it must be.
  SopCost Floor(const std::vector<uint32_t>& allowed, const std::vector<uint32_t>& on,
                int64_t& work) {
    Implicants(allowed, work);
    Points(on);
    if (points_.empty()) return SopCost{};
    const auto full = static_cast<int64_t>(points_.size()) << inputs_;
    // Every k-th point only: fewer prices, still a bound.
    const int64_t stride = std::max<int64_t>(1, (full + kPriceSteps - 1) / kPriceSteps);
    std::vector<Point> kept;
    for (size_t p = 0; p < points_.size(); p += static_cast<size_t>(stride))
      kept.push_back(points_[p]);
    points_ = std::move(kept);
    // The most constrained points first: those few implicants cover.
    for (Point& p : points_) {
      Covering(p, work);
      p.count = static_cast<int32_t>(covering_.size());
      p.least = INT32_MAX;
      for (const uint32_t c : covering_) p.least = std::min(p.least, weight_[c]);
    }
    std::stable_sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
      return a.count != b.count ? a.count < b.count : a.least > b.least;
    });
    std::vector<int32_t> slack(weight_.begin(), weight_.end());
    std::vector<uint8_t> free(weight_.size(), 1);
    SopCost floor;
    for (const Point& p : points_) {
      Covering(p, work);
      int32_t price = INT32_MAX;
      bool open = true;
      for (const uint32_t c : covering_) {
        price = std::min(price, slack[c]);
        open = open && free[c] != 0;
      }
      for (const uint32_t c : covering_) {
        slack[c] -= price;
        if (open) free[c] = 0;
      }
      floor.literals += price;
      floor.products += open ? 1 : 0;
    }
    return floor;
  }

 private:
  struct Point {
    uint32_t x;
    int32_t state;
    int32_t count = 0;
    int32_t least = 0;
  };

  // S(I) for every input cube by its base-3 digits (2: free), and the
  // weight of those no cube one literal larger has the same S of (the
  // others are implied), -1 for the rest.
  void Implicants(const std::vector<uint32_t>& allowed, int64_t& work) {
    const uint32_t size = pow3_[static_cast<size_t>(inputs_)];
    states_.assign(size, 0);
    weight_.assign(size, -1);
    std::vector<uint8_t> digit(static_cast<size_t>(inputs_), 0);
    for (uint32_t c = 0; c < size; ++c) {
      if (c > 0)
        for (size_t i = 0; ++digit[i] == 3; ++i) digit[i] = 0;
      int32_t lowestFree = -1;
      uint32_t x = 0;
      for (int32_t i = inputs_ - 1; i >= 0; --i) {
        if (digit[static_cast<size_t>(i)] == 2) lowestFree = i;
        x = x << 1 | (digit[static_cast<size_t>(i)] & 1u);
      }
      if (lowestFree < 0) {
        states_[c] = allowed[x];
      } else {
        const uint32_t p = pow3_[static_cast<size_t>(lowestFree)];
        states_[c] = states_[c - 2 * p] & states_[c - p];
      }
    }
    for (uint32_t c = 0; c < size; ++c) {
      if (states_[c] == 0) continue;
      int32_t literals = 0;
      bool prime = true;
      uint32_t rest = c;
      for (int32_t i = 0; i < inputs_ && prime; ++i) {
        const uint32_t d = rest % 3;
        rest /= 3;
        if (d == 2) continue;
        ++literals;
        prime = states_[c + (2 - d) * pow3_[static_cast<size_t>(i)]] != states_[c];
      }
      if (prime)
        weight_[c] = literals + CodeLiterals(std::popcount(states_[c]), bits_, unused_);
    }
    work += static_cast<int64_t>(size) * (inputs_ + 2);
  }

  void Points(const std::vector<uint32_t>& on) {
    points_.clear();
    for (uint32_t x = 0; x < on.size(); ++x)
      for (uint32_t m = on[x]; m != 0; m &= m - 1)
        points_.push_back(Point{x, std::countr_zero(m)});
  }

  // The implicants that cover p, in a fixed order.
  void Covering(const Point& p, int64_t& work) {
    covering_.clear();
    uint32_t base = 0;
    for (int32_t i = 0; i < inputs_; ++i)
      base += ((p.x >> i) & 1u) * pow3_[static_cast<size_t>(i)];
    const uint32_t subsets = 1u << inputs_;
    for (uint32_t f = 0; f < subsets; ++f) {
      uint32_t c = base;
      for (uint32_t m = f; m != 0; m &= m - 1) {
        const int32_t i = std::countr_zero(m);
        c += (2 - ((p.x >> i) & 1u)) * pow3_[static_cast<size_t>(i)];
      }
      if (weight_[c] >= 0 && ((states_[c] >> p.state) & 1u) != 0) covering_.push_back(c);
    }
    work += subsets;
  }

  int32_t inputs_, bits_, unused_;
  std::vector<uint32_t> pow3_;
  std::vector<uint32_t> states_;
  std::vector<int32_t> weight_;
  std::vector<Point> points_;
  std::vector<uint32_t> covering_;
};

}  // namespace

CostFloors::CostFloors(const MachineFunctions& functions)
    : floors_(static_cast<size_t>(functions.FunctionCount())) {
  const Machine& m = functions.GetMachine();
  const int32_t states = functions.States();
  const int32_t bits = functions.Bits();
  if (!functions.TablesFit() || m.inputCount > kMostInputs || states > 32 ||
      states > (1 << bits))
    return;
  // Each state its own code, so every state's rows can be read apart.
  std::vector<uint32_t> codes(static_cast<size_t>(states));
  std::iota(codes.begin(), codes.end(), 0u);
  std::vector<TruthTable> tables;
  work_ += functions.Tables(codes, tables);
  const uint32_t points = 1u << m.inputCount;
  SymbolicFloor symbolic(m.inputCount, bits, states);
  std::vector<uint32_t> allowed(points), on(points);
  for (int32_t f = functions.NextStateCount(); f < functions.FunctionCount(); ++f) {
    const TruthTable& t = tables[static_cast<size_t>(f)];
    std::fill(allowed.begin(), allowed.end(), 0u);
    std::fill(on.begin(), on.end(), 0u);
    for (uint32_t x = 0; x < points; ++x)
      for (int32_t s = 0; s < states; ++s) {
        const uint64_t point = uint64_t{x} << bits | static_cast<uint64_t>(s);
        const bool cared = (t.care[point / 64] >> (point % 64)) & 1u;
        const bool one = (t.on[point / 64] >> (point % 64)) & 1u;
        if (!cared || one) allowed[x] |= 1u << s;
        if (cared && one) on[x] |= 1u << s;
      }
    work_ += static_cast<int64_t>(points) * states;
    floors_[static_cast<size_t>(f)] = symbolic.Floor(allowed, on, work_);
  }
}

SopCost CostFloors::Raise(std::vector<SopCost>& parts) const {
  SopCost total;
  for (size_t f = 0; f < parts.size() && f < floors_.size(); ++f) {
    parts[f].literals = std::max(parts[f].literals, floors_[f].literals);
    parts[f].products = std::max(parts[f].products, floors_[f].products);
    total += parts[f];
  }
  return total;
}

}  // namespace ormelo::detail
