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
//
// A next-state function of a code bit is the same kind of symbolic function
// once the set of states whose code has the bit is fixed, so its floor is
// the least over the sets the bit may have.
#include "optimum/general/lower_bounds.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <numeric>
#include <set>
#include <thread>

namespace ormelo::detail {
namespace {

constexpr SopCost kNoFloor{INT32_MAX, INT32_MAX};
// An output's floor under partial codes is kept where its implicants hold
// its on points this many times at most.
constexpr size_t kMostModelEntries = size_t{1} << 20;

// The least code literals of a product whose face holds `states` of the
// machine's states and perhaps some of the `unused` codes.
int32_t CodeLiterals(int32_t states, int32_t bits, int32_t unused) {
  const auto room = static_cast<uint32_t>(states + unused);
  const int32_t fit = std::min(bits, static_cast<int32_t>(std::bit_width(room)) - 1);
  return bits - fit;
}

}  // namespace

class SymbolicFloor {
 public:
  SymbolicFloor(int32_t inputs, int32_t bits, int32_t states)
      : inputs_(inputs), bits_(bits), unused_((1 << bits) - states) {
    pow3_.assign(static_cast<size_t>(inputs) + 1, 1);
    for (int32_t i = 1; i <= inputs; ++i)
      pow3_[static_cast<size_t>(i)] = pow3_[static_cast<size_t>(i) - 1] * 3;
    // Every cube's care and value bits and the step to its lower half, the
    // same for every function.
    const uint32_t size = pow3_[static_cast<size_t>(inputs)];
    cubes_.resize(size);
    std::vector<uint8_t> digit(static_cast<size_t>(inputs), 0);
    for (uint32_t c = 0; c < size; ++c) {
      if (c > 0)
        for (size_t i = 0; ++digit[i] == 3; ++i) digit[i] = 0;
      Cube3& cube = cubes_[c];
      for (int32_t i = inputs - 1; i >= 0; --i) {
        const uint8_t d = digit[static_cast<size_t>(i)];
        if (d == 2) cube.half = pow3_[static_cast<size_t>(i)];
        cube.care |= (d != 2 ? 1u : 0u) << i;
        cube.value |= (d == 1 ? 1u : 0u) << i;
      }
    }
  }

  int64_t CubeCount() const { return static_cast<int64_t>(cubes_.size()); }

  // The last Floor's implicants and points, for the floor under partial
  // codes; false where they hold more than `most` entries.
  bool Keep(CostFloors::OutputModel& out, size_t most, int64_t& work) const {
    size_t entries = 0;
    for (const Point& p : points_) entries += static_cast<size_t>(p.count);
    if (entries > most) return false;
    std::vector<const Point*> order;
    for (const Point& p : points_) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(),
                     [](const Point* a, const Point* b) { return a->count < b->count; });
    for (const Implicant& m : implicants_) {
      out.states.push_back(m.states);
      out.literals.push_back(std::popcount(m.care));
    }
    // A point held by the same implicants as an earlier one of its state
    // is covered by the same columns under any codes, one of which the
    // earlier point left without slack: it adds nothing, and is left out.
    std::set<std::vector<uint32_t>> seen;
    std::vector<uint32_t> key;
    out.start.push_back(0);
    for (const Point* p : order) {
      key.assign(1, static_cast<uint32_t>(p->state));
      for (uint32_t i = start_[p->x]; i < start_[p->x + 1]; ++i)
        if ((implicants_[holding_[i]].states >> p->state) & 1u) key.push_back(holding_[i]);
      if (!seen.insert(key).second) continue;
      out.pointState.push_back(p->state);
      out.holding.insert(out.holding.end(), key.begin() + 1, key.end());
      out.start.push_back(static_cast<uint32_t>(out.holding.size()));
    }
    work += static_cast<int64_t>(entries + implicants_.size() + points_.size());
    return true;
  }
  // Steps of the work done once, for the cube table.
  int64_t SetUpWork() const { return static_cast<int64_t>(cubes_.size()) * (inputs_ + 1); }

  // allowed[x]: the states where the function may be 1 at input x;
  // on[x]: those where it must be.
  SopCost Floor(const std::vector<StateSet>& allowed, const std::vector<StateSet>& on,
                int64_t& work) {
    Implicants(allowed, work);
    Lists(on, work);
    if (points_.empty()) return SopCost{};
    // The most constrained points first: those few implicants cover; then
    // the dearest first. Each order gives a bound; the better counts.
    SopCost floor;
    for (int32_t order = 0; order < 2; ++order) {
      std::stable_sort(points_.begin(), points_.end(), [order](const Point& a, const Point& b) {
        if (order == 1 && a.least != b.least) return a.least > b.least;
        return a.count != b.count ? a.count < b.count : a.least > b.least;
      });
      const SopCost got = Ascent(work);
      floor.literals = std::max(floor.literals, got.literals);
      floor.products = std::max(floor.products, got.products);
    }
    return floor;
  }

 private:
  struct Implicant {
    uint32_t care, value;
    StateSet states;
    int32_t weight;
  };
  struct Point {
    uint32_t x;
    int32_t state;
    int32_t count = 0;
    int32_t least = 0;
  };

  // S(I) for every input cube, by its base-3 digits (2: free); kept are
  // those no cube one literal larger has the same S of (the others are
  // implied), with their weights.
  void Implicants(const std::vector<StateSet>& allowed, int64_t& work) {
    const auto size = static_cast<uint32_t>(cubes_.size());
    states_.resize(size);
    implicants_.clear();
    for (uint32_t c = 0; c < size; ++c) {
      const Cube3& cube = cubes_[c];
      states_[c] = cube.half == 0 ? allowed[cube.value]
                                  : states_[c - 2 * cube.half] & states_[c - cube.half];
    }
    // Kept only once every S is known: a cube's larger neighbours come later.
    for (uint32_t c = 0; c < size; ++c) {
      if (states_[c] == 0) continue;
      const Cube3& cube = cubes_[c];
      bool prime = true;
      for (uint32_t m = cube.care; m != 0 && prime; m &= m - 1) {
        const int32_t i = std::countr_zero(m);
        const uint32_t d = (cube.value >> i) & 1u;
        prime = states_[c + (2u - d) * pow3_[static_cast<size_t>(i)]] != states_[c];
      }
      work += 1 + std::popcount(cube.care);
      if (!prime) continue;
      const int32_t weight =
          std::popcount(cube.care) + CodeLiterals(std::popcount(states_[c]), bits_, unused_);
      implicants_.push_back(Implicant{cube.care, cube.value, states_[c], weight});
    }
    work += size;
  }

  // Per input point the implicants that hold it and one of its on states;
  // the on points with how many implicants cover each and the least weight.
  void Lists(const std::vector<StateSet>& on, int64_t& work) {
    const size_t points = on.size();
    start_.assign(points + 1, 0);
    const uint32_t all = static_cast<uint32_t>(points - 1);
    auto each = [&](auto visit) {
      for (uint32_t k = 0; k < implicants_.size(); ++k) {
        const Implicant& m = implicants_[k];
        const uint32_t free = ~m.care & all;
        uint32_t sub = 0;
        do {
          const uint32_t x = m.value | sub;
          if ((on[x] & m.states) != 0) visit(x, k);
          sub = (sub - free) & free;
        } while (sub != 0);
        work += int64_t{1} << std::popcount(free);
      }
    };
    each([&](uint32_t x, uint32_t) { ++start_[x + 1]; });
    for (size_t x = 0; x < points; ++x) start_[x + 1] += start_[x];
    holding_.resize(start_[points]);
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    each([&](uint32_t x, uint32_t k) { holding_[fill[x]++] = k; });
    points_.clear();
    for (uint32_t x = 0; x < points; ++x)
      for (StateSet m = on[x]; m != 0; m &= m - 1) {
        Point p{x, std::countr_zero(m)};
        p.least = INT32_MAX;
        for (uint32_t i = start_[x]; i < start_[x + 1]; ++i) {
          const Implicant& c = implicants_[holding_[i]];
          if (((c.states >> p.state) & 1u) == 0) continue;
          ++p.count;
          p.least = std::min(p.least, c.weight);
        }
        work += start_[x + 1] - start_[x];
        points_.push_back(p);
      }
  }

  // Dual ascent in the points' order: each point priced at the least slack
  // of the implicants that cover it; for products, 1 while all of them are
  // still unpriced.
  SopCost Ascent(int64_t& work) {
    slack_.resize(implicants_.size());
    taken_.assign(implicants_.size(), 0);
    for (size_t k = 0; k < implicants_.size(); ++k) slack_[k] = implicants_[k].weight;
    SopCost floor;
    for (const Point& p : points_) {
      int32_t price = INT32_MAX;
      bool open = true;
      for (int32_t pass = 0; pass < 2; ++pass)
        for (uint32_t i = start_[p.x]; i < start_[p.x + 1]; ++i) {
          const uint32_t k = holding_[i];
          if (((implicants_[k].states >> p.state) & 1u) == 0) continue;
          if (pass == 0) {
            price = std::min(price, slack_[k]);
            open = open && taken_[k] == 0;
          } else {
            slack_[k] -= price;
            if (open) taken_[k] = 1;
          }
        }
      work += 2 * static_cast<int64_t>(start_[p.x + 1] - start_[p.x]);
      floor.literals += price;
      floor.products += open ? 1 : 0;
    }
    return floor;
  }

  struct Cube3 {
    uint32_t care = 0, value = 0;
    uint32_t half = 0;  // 3^i of its lowest free input i, 0 for a point
  };

  int32_t inputs_, bits_, unused_;
  std::vector<uint32_t> pow3_;
  std::vector<Cube3> cubes_;
  std::vector<StateSet> states_;
  std::vector<Implicant> implicants_;
  std::vector<uint32_t> start_, holding_;
  std::vector<Point> points_;
  std::vector<int32_t> slack_;
  std::vector<uint8_t> taken_;
};

namespace {

// The machine at `inputs` of its inputs, the others held at one value
// each: per point of those inputs and state, where the line goes and its
// outputs. A cover of a function so restricted is the function's cover
// with those inputs set, which has no more literals or products. Held are
// the inputs fewest lines care for, at the value most of those give them.
struct Restriction {
  std::vector<int32_t> next;          // [x * states + s], kNoState where open
  std::vector<uint64_t> care, value;  // the outputs, alike
};

// Only the states of `kept` are read, each at its place there.
Restriction Restrict(const Machine& m, int32_t inputs, const std::vector<int32_t>& kept,
                     int64_t& work) {
  const int32_t all = m.inputCount;
  const auto states = kept.size();
  std::vector<int32_t> place(static_cast<size_t>(m.StateCount()), kNoState);
  for (size_t k = 0; k < kept.size(); ++k)
    place[static_cast<size_t>(kept[k])] = static_cast<int32_t>(k);
  std::vector<int32_t> cared(static_cast<size_t>(all), 0), ones(static_cast<size_t>(all), 0);
  for (const Transition& t : m.transitions)
    for (int32_t i = 0; i < all; ++i)
      if ((t.input.care >> i) & 1u) {
        ++cared[static_cast<size_t>(i)];
        ones[static_cast<size_t>(i)] += static_cast<int32_t>((t.input.value >> i) & 1u);
      }
  work += static_cast<int64_t>(m.transitions.size()) * all;
  std::vector<int32_t> rank(static_cast<size_t>(all));
  std::iota(rank.begin(), rank.end(), 0);
  std::stable_sort(rank.begin(), rank.end(), [&](int32_t a, int32_t b) {
    return cared[static_cast<size_t>(a)] > cared[static_cast<size_t>(b)];
  });
  std::vector<int32_t> read(rank.begin(), rank.begin() + inputs);
  std::sort(read.begin(), read.end());
  uint32_t heldMask = 0, heldValue = 0;
  for (size_t k = static_cast<size_t>(inputs); k < rank.size(); ++k) {
    const auto i = static_cast<size_t>(rank[k]);
    heldMask |= 1u << i;
    if (2 * ones[i] > cared[i]) heldValue |= 1u << i;
  }
  const size_t points = size_t{1} << inputs;
  Restriction r;
  r.next.assign(points * states, kNoState);
  r.care.assign(points * states, 0);
  r.value.assign(points * states, 0);
  for (const Transition& t : m.transitions) {
    const int32_t from = place[static_cast<size_t>(t.from)];
    if (from == kNoState || ((t.input.value ^ heldValue) & t.input.care & heldMask) != 0) continue;
    uint32_t care = 0, value = 0;
    for (size_t j = 0; j < read.size(); ++j) {
      care |= ((t.input.care >> read[j]) & 1u) << j;
      value |= ((t.input.value >> read[j]) & 1u) << j;
    }
    const uint32_t free = ~care & static_cast<uint32_t>(points - 1);
    uint32_t sub = 0;
    do {
      const size_t at = (value | sub) * states + static_cast<size_t>(from);
      if (t.to != kNoState) r.next[at] = t.to;
      r.care[at] |= t.outputCare;
      r.value[at] |= t.outputValue & t.outputCare;
      sub = (sub - free) & free;
    } while (sub != 0);
    work += int64_t{1} << std::popcount(free);
  }
  return r;
}

// body on `count` threads, this one among them.
template <typename Body>
void RunThreads(size_t count, Body body) {
  std::vector<std::thread> workers;
  for (size_t t = 1; t < count; ++t) workers.emplace_back(body);
  body();
  for (auto& w : workers) w.join();
}

// The value (1, 0, or -1 where open) of a next-state function of a code bit
// whose 1s are the states of a set A, on a line from a state in A or not to
// one in A or not; `which` is 0 for J, 1 for K.
int NextValue(FlipFlopKind kind, int32_t which, bool from, bool to) {
  switch (kind) {
    case FlipFlopKind::D: return to ? 1 : 0;
    case FlipFlopKind::T: return from != to ? 1 : 0;
    case FlipFlopKind::JK: break;
  }
  if (which == 0) return from ? -1 : (to ? 1 : 0);  // J
  return from ? (to ? 0 : 1) : -1;                  // K
}

// The least sum of the costs of `bits` pairs whose sets give every state
// its own code, by a search in ascending cost; past its step budget, or once
// stopped, the sum of the cheapest `bits`, which is never more.
int32_t LeastSeparating(std::vector<std::pair<int32_t, uint32_t>> pairs, int32_t bits,
                        int32_t states, const std::function<bool()>& stopped, int64_t& work) {
  if (pairs.size() < static_cast<size_t>(bits)) return 0;
  std::sort(pairs.begin(), pairs.end());
  int32_t plain = 0;
  for (int32_t b = 0; b < bits; ++b) plain += pairs[static_cast<size_t>(b)].first;
  constexpr int64_t kMostVisits = int64_t{1} << 24;
  int64_t visits = 0;
  int32_t best = INT32_MAX;
  std::vector<uint32_t> code(static_cast<size_t>(states), 0);
  std::vector<uint32_t> count(size_t{1} << bits);
  // Whether states of equal partial codes fit the codes the bits left give.
  auto fits = [&](int32_t depth) {
    std::fill(count.begin(), count.begin() + (1 << depth), 0u);
    for (const uint32_t c : code)
      if (++count[c] > (1u << (bits - depth))) return false;
    return true;
  };
  auto search = [&](auto& self, int32_t depth, size_t from, int32_t sum) -> bool {
    if (depth == bits) {
      best = std::min(best, sum);
      return true;
    }
    for (size_t k = from; k < pairs.size(); ++k) {
      if (sum + (bits - depth) * pairs[k].first >= best) break;
      if (++visits > kMostVisits) return false;
      if ((visits & 0xFFFF) == 0 && stopped && stopped()) return false;
      for (int32_t s = 0; s < states; ++s)
        code[static_cast<size_t>(s)] =
            code[static_cast<size_t>(s)] << 1 | ((pairs[k].second >> s) & 1u);
      const bool ok = !fits(depth + 1) || self(self, depth + 1, k + 1, sum + pairs[k].first);
      for (int32_t s = 0; s < states; ++s) code[static_cast<size_t>(s)] >>= 1;
      if (!ok) return false;
    }
    return true;
  };
  const bool done = search(search, 0, 0, 0);
  work += visits * 3 * states;
  return done && best != INT32_MAX ? best : plain;
}

}  // namespace

CostFloors::CostFloors(const MachineFunctions& functions, const std::vector<int32_t>& order,
                       int32_t threads, const std::function<bool()>& stopped, FloorLimits limits)
    : floors_(static_cast<size_t>(functions.FunctionCount())),
      nextStateCount_(functions.NextStateCount()),
      bits_(functions.Bits()),
      jk_(functions.Kind() == FlipFlopKind::JK),
      order_(order) {
  if (order_.empty()) {
    order_.resize(static_cast<size_t>(functions.States()));
    std::iota(order_.begin(), order_.end(), 0);
  }
  const Machine& m = functions.GetMachine();
  const int32_t states = functions.States();
  const int32_t bits = functions.Bits();
  if (bits < 1 || states > (1 << bits)) return;
  // Beyond a dozen inputs the 3^n input cubes are not worth listing.
  const int32_t inputs = std::min(m.inputCount, limits.inputs);
  // Past 64 states, the outputs' floors read the 64 of most lines: the
  // others' rows become don't-cares, their codes as good as unused.
  std::vector<int32_t> kept(static_cast<size_t>(states));
  std::iota(kept.begin(), kept.end(), 0);
  if (states > 64) {
    std::vector<int32_t> lines(static_cast<size_t>(states), 0);
    for (const Transition& t : m.transitions) ++lines[static_cast<size_t>(t.from)];
    std::stable_sort(kept.begin(), kept.end(), [&](int32_t a, int32_t b) {
      return lines[static_cast<size_t>(a)] > lines[static_cast<size_t>(b)];
    });
    kept.resize(64);
    std::sort(kept.begin(), kept.end());
  }
  const Restriction at = Restrict(m, inputs, kept, work_);
  const uint32_t points = 1u << inputs;
  const auto read = static_cast<int32_t>(kept.size());
  SymbolicFloor symbolic(inputs, bits, read);
  // The outputs' floors under partial codes, for the branch and bound's
  // few bits.
  const bool keep = states <= 16 && bits <= 5;
  if (keep) {
    outputModels_.resize(
        static_cast<size_t>(functions.FunctionCount() - functions.NextStateCount()));
    int32_t pow3 = 1;
    for (int32_t b = 0; b < bits; ++b) pow3 *= 3;
    for (int32_t f = 0; f < pow3; ++f) {
      uint32_t care = 0, value = 0;
      for (int32_t b = 0, t = f; b < bits; ++b, t /= 3) {
        care |= (t % 3 != 2 ? 1u : 0u) << b;
        value |= (t % 3 == 1 ? 1u : 0u) << b;
      }
      uint32_t mask = 0;
      for (uint32_t c = 0; c < (1u << bits); ++c)
        if ((c & care) == value) mask |= 1u << c;
      faces_.emplace_back(mask, std::popcount(care));
    }
    std::stable_sort(faces_.begin(), faces_.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    insideStart_.assign(faces_.size() + 1, 0);
    for (size_t j = 0; j < faces_.size(); ++j) {
      for (size_t k = 0; k < faces_.size(); ++k)
        if ((faces_[k].first & ~faces_[j].first) == 0) inside_.push_back(static_cast<uint8_t>(k));
      insideStart_[j + 1] = static_cast<uint32_t>(inside_.size());
    }
    work_ += static_cast<int64_t>(faces_.size() * faces_.size());
    if (bits <= 4) {
      const uint32_t masks = 1u << (1u << bits);
      avoidStart_.assign(masks + 1, 0);
      for (uint32_t barred = 0; barred < masks; ++barred) {
        const size_t first = avoiding_.size();
        for (size_t j = 0; j < faces_.size(); ++j) {
          const uint32_t face = faces_[j].first;
          if ((face & barred) != 0) continue;
          bool inside = false;
          for (size_t k = first; k < avoiding_.size() && !inside; ++k)
            inside = (faces_[avoiding_[k]].first & face) == face;
          if (!inside) avoiding_.push_back(static_cast<uint8_t>(j));
        }
        avoidStart_[barred + 1] = static_cast<uint32_t>(avoiding_.size());
      }
      work_ += static_cast<int64_t>(masks) * static_cast<int64_t>(faces_.size()) * 2;
    }
  }
  work_ += symbolic.SetUpWork();
  // Each output on its own, over the threads: its floor and its work depend
  // on it alone. Once stopped, those not yet worked out stay at zero.
  const int32_t first = functions.NextStateCount();
  const auto outputs = static_cast<size_t>(functions.FunctionCount() - first);
  std::vector<int64_t> spent(outputs, 0);
  std::atomic<size_t> taken{0};
  auto body = [&] {
    SymbolicFloor mine = symbolic;
    std::vector<StateSet> allowed(points), on(points);
    for (size_t k = taken.fetch_add(1); k < outputs; k = taken.fetch_add(1)) {
      if (stopped && stopped()) return;
      std::fill(allowed.begin(), allowed.end(), 0u);
      std::fill(on.begin(), on.end(), 0u);
      for (uint32_t x = 0; x < points; ++x)
        for (int32_t s = 0; s < read; ++s) {
          const size_t i = size_t{x} * static_cast<size_t>(read) + static_cast<size_t>(s);
          const bool cared = (at.care[i] >> k) & 1u;
          const bool one = (at.value[i] >> k) & 1u;
          if (!cared || one) allowed[x] |= StateSet{1} << s;
          if (cared && one) on[x] |= StateSet{1} << s;
        }
      spent[k] += static_cast<int64_t>(points) * read;
      floors_[static_cast<size_t>(first) + k] = mine.Floor(allowed, on, spent[k]);
      if (keep) mine.Keep(outputModels_[k], kMostModelEntries, spent[k]);
    }
  };
  RunThreads(std::min(outputs, static_cast<size_t>(std::max(1, threads))), body);
  for (const int64_t w : spent) work_ += w;
  NextStateFloors(functions, threads, stopped, limits);
}

void CostFloors::NextStateFloors(const MachineFunctions& functions, int32_t threads,
                                 const std::function<bool()>& stopped, const FloorLimits& limits) {
  const Machine& m = functions.GetMachine();
  const int32_t states = functions.States();
  const int32_t bits = functions.Bits();
  if (states > 16) return;  // too many sets to try
  // Each code bit's 1s are a set A of states; with distinct codes neither
  // A nor its complement holds more than half the codes.
  const int32_t half = 1 << (bits - 1);
  const int32_t fewest = std::max(0, states - half);
  const int32_t most = std::min(states, half);
  std::vector<uint32_t> sets;
  for (uint32_t a = 0; a < (1u << states); ++a) {
    const int32_t size = std::popcount(a);
    if (size >= fewest && size <= most) sets.push_back(a);
  }
  // As many inputs as the budget allows, the others held.
  const int32_t kinds = functions.Kind() == FlipFlopKind::JK ? 2 : 1;
  auto operations = [&](int32_t inputs) {
    int64_t cubes = 1;
    for (int32_t i = 0; i < inputs; ++i) cubes *= 3;
    return 8 * kinds * (cubes + (int64_t{1} << inputs) * states) *
           static_cast<int64_t>(sets.size());
  };
  int32_t inputs = std::min(m.inputCount, limits.inputs);
  while (inputs > 0 && operations(inputs) > limits.nextStateOperations) --inputs;
  if (sets.empty() || operations(inputs) > limits.nextStateOperations) return;
  std::vector<int32_t> every(static_cast<size_t>(states));
  std::iota(every.begin(), every.end(), 0);
  const std::vector<int32_t> next = Restrict(m, inputs, every, work_).next;
  const uint32_t points = 1u << inputs;
  const SymbolicFloor symbolic(inputs, bits, states);
  work_ += symbolic.SetUpWork();
  // Every set's floors, split over threads in fixed blocks: each set's
  // figure and work depend on it alone.
  std::vector<std::array<SopCost, 2>> of(sets.size());
  std::vector<int64_t> spent(sets.size(), 0);
  std::atomic<size_t> taken{0};
  std::atomic<bool> cut{false};
  constexpr size_t kBlock = 64;
  auto body = [&] {
    SymbolicFloor mine = symbolic;
    std::vector<StateSet> allowed(points), on(points);
    for (size_t first = taken.fetch_add(kBlock); first < sets.size();
         first = taken.fetch_add(kBlock)) {
      if (stopped && stopped()) {
        cut.store(true);
        return;
      }
      for (size_t k = first; k < std::min(sets.size(), first + kBlock); ++k) {
        const uint32_t a = sets[k];
        for (int32_t which = 0; which < kinds; ++which) {
          for (uint32_t x = 0; x < points; ++x) {
            StateSet may = 0, must = 0;
            for (int32_t s = 0; s < states; ++s) {
              const int32_t to = next[static_cast<size_t>(x) * static_cast<size_t>(states) +
                                      static_cast<size_t>(s)];
              const int v = to == kNoState
                                ? -1
                                : NextValue(functions.Kind(), which, (a >> s) & 1u, (a >> to) & 1u);
              if (v != 0) may |= StateSet{1} << s;
              if (v == 1) must |= StateSet{1} << s;
            }
            allowed[x] = may;
            on[x] = must;
          }
          spent[k] += static_cast<int64_t>(points) * states;
          of[k][static_cast<size_t>(which)] = mine.Floor(allowed, on, spent[k]);
        }
      }
    }
  };
  RunThreads(static_cast<size_t>(std::max(1, threads)), body);
  if (cut.load()) return;  // no floor is better than a part of one
  for (const int64_t w : spent) work_ += w;
  // Each function's floor: the least over every set.
  std::array<SopCost, 2> least{kNoFloor, kNoFloor};
  for (const auto& f : of)
    for (int32_t which = 0; which < kinds; ++which) {
      SopCost& l = least[static_cast<size_t>(which)];
      l.literals = std::min(l.literals, f[static_cast<size_t>(which)].literals);
      l.products = std::min(l.products, f[static_cast<size_t>(which)].products);
    }
  for (int32_t f = 0; f < functions.NextStateCount(); ++f)
    floors_[static_cast<size_t>(f)] = least[static_cast<size_t>(kinds == 2 ? f % 2 : 0)];
  const uint32_t everyone = (1u << states) - 1;
  auto complementOf = [&](size_t k) {
    return static_cast<size_t>(std::lower_bound(sets.begin(), sets.end(), ~sets[k] & everyone) -
                               sets.begin());
  };
  // A D bit counts at its cheaper polarity; T is the same under both, J
  // and K are each other's.
  std::vector<int32_t> place(static_cast<size_t>(states));
  for (size_t j = 0; j < order_.size(); ++j)
    place[static_cast<size_t>(order_[j])] = static_cast<int32_t>(j);
  byDepth_.assign(static_cast<size_t>(kinds),
                  std::vector<SopCost>((size_t{2} << states) - 1, kNoFloor));
  const size_t last = (size_t{1} << states) - 1;
  for (size_t k = 0; k < sets.size(); ++k) {
    uint32_t pattern = 0;
    for (uint32_t in = sets[k]; in != 0; in &= in - 1)
      pattern |= 1u << place[static_cast<size_t>(std::countr_zero(in))];
    for (int32_t which = 0; which < kinds; ++which) {
      SopCost v = of[k][static_cast<size_t>(which)];
      if (functions.Kind() == FlipFlopKind::D) {
        const SopCost other = of[complementOf(k)][0];
        v = SopCost{std::min(v.literals, other.literals), std::min(v.products, other.products)};
      }
      byDepth_[static_cast<size_t>(which)][last + pattern] = v;
    }
  }
  for (auto& table : byDepth_)
    for (int32_t d = states - 1; d >= 0; --d) {
      const size_t here = (size_t{1} << d) - 1, below = (size_t{2} << d) - 1;
      for (size_t p = 0; p < (size_t{1} << d); ++p) {
        const SopCost a = table[below + p], b = table[below + p + (size_t{1} << d)];
        table[here + p] =
            SopCost{std::min(a.literals, b.literals), std::min(a.products, b.products)};
      }
    }
  work_ += static_cast<int64_t>(kinds) * (int64_t{4} << states);
  // With the fewest bits, two bits never share a set or complement each
  // other (the rest could not keep the codes apart), and all of them keep
  // every two states apart: the bits together cost at least the least sum
  // over such choices of pairs {A, ~A}, each at its cheaper side.
  if (states <= half) return;
  const uint32_t all = (1u << states) - 1;
  std::vector<std::pair<int32_t, uint32_t>> literals, products;
  for (size_t k = 0; k < sets.size(); ++k) {
    const uint32_t other = ~sets[k] & all;
    if (other < sets[k]) continue;
    const auto j =
        static_cast<size_t>(std::lower_bound(sets.begin(), sets.end(), other) - sets.begin());
    const SopCost mine = of[k][0] + (kinds == 2 ? of[k][1] : SopCost{});
    const SopCost theirs = of[j][0] + (kinds == 2 ? of[j][1] : SopCost{});
    literals.emplace_back(std::min(mine.literals, theirs.literals), sets[k]);
    products.emplace_back(std::min(mine.products, theirs.products), sets[k]);
  }
  joint_.literals = LeastSeparating(literals, bits, states, stopped, work_);
  joint_.products = LeastSeparating(products, bits, states, stopped, work_);
}

SopCost CostFloors::Raise(const std::vector<uint32_t>& codes, int32_t depth,
                          std::vector<SopCost>& parts, int64_t* work) const {
  SopCost total, next;
  int64_t operations = 0;
  for (size_t f = 0; f < parts.size() && f < floors_.size(); ++f) {
    SopCost floor = floors_[f];
    if (static_cast<int32_t>(f) < nextStateCount_ && !byDepth_.empty()) {
      const int32_t which = jk_ ? static_cast<int32_t>(f % 2) : 0;
      const int32_t position =
          bits_ - 1 - (jk_ ? static_cast<int32_t>(f / 2) : static_cast<int32_t>(f));
      uint32_t pattern = 0;
      for (int32_t j = 0; j < depth; ++j)
        pattern |= ((codes[static_cast<size_t>(order_[static_cast<size_t>(j)])] >> position) & 1u)
                   << j;
      const SopCost known =
          byDepth_[static_cast<size_t>(which)][(size_t{1} << depth) - 1 + pattern];
      if (known != kNoFloor) floor = known;
    }
    // Under partial codes an output's literals, with its products' floor:
    // no less in the order costs rank by.
    const auto output = static_cast<int32_t>(f) - nextStateCount_;
    if (work != nullptr && output >= 0 && static_cast<size_t>(output) < outputModels_.size() &&
        depth > 0 && depth < static_cast<int32_t>(order_.size()) &&
        !outputModels_[static_cast<size_t>(output)].start.empty())
      floor = std::max(floor, SopCost{OutputFloor(output, codes, operations), floors_[f].products});
    // Costs rank by literals, then products. A part and a floor each stay
    // at or below the function's cost in that order, and so does the larger
    // of the two; one's literals with the other's products need not (a
    // minimum of fewer literals may have more products).
    parts[f] = std::max(parts[f], floor);
    total += parts[f];
    if (static_cast<int32_t>(f) < nextStateCount_) next += parts[f];
  }
  // The next-state functions together: their joint floor where it is more.
  const SopCost group = std::max(next, joint_);
  total.literals += group.literals - next.literals;
  total.products += group.products - next.products;
  if (work != nullptr) *work += (operations + kOperationsPerStep - 1) / kOperationsPerStep;
  return total;
}

// The output's symbolic floor with the codes given so far: a product of
// input cube I and code face F covers the coded states of its implicant
// whose codes lie in F, and may cover any uncoded one where F has a free
// code. F holds no code of a coded state that does not allow 1 on I, and
// no more free codes than the uncoded states that allow it and the codes
// left unused. Only the largest such faces count (a smaller one costs more
// and covers less); dual ascent over them bounds the literals.
int32_t CostFloors::OutputFloor(int32_t function, const std::vector<uint32_t>& codes,
                                int64_t& operations) const {
  const OutputModel& model = outputModels_[static_cast<size_t>(function)];
  const auto states = static_cast<int32_t>(codes.size());
  uint32_t used = 0;
  StateSet coded = 0;
  for (int32_t s = 0; s < states; ++s)
    if (codes[static_cast<size_t>(s)] != kNoCode) {
      used |= 1u << codes[static_cast<size_t>(s)];
      coded |= StateSet{1} << s;
    }
  const uint32_t everyCode = bits_ >= 5 ? ~0u : (1u << (1 << bits_)) - 1;
  const uint32_t free = everyCode & ~used;
  const int32_t unused = (1 << bits_) - states;
  // Each implicant's largest faces, as columns.
  // Working memory a thread, so a node allocates nothing.
  thread_local std::vector<uint32_t> columnStart, columnFace;
  thread_local std::vector<int32_t> slack;
  columnStart.assign(model.states.size() + 1, 0);
  columnFace.clear();
  slack.clear();
  for (size_t i = 0; i < model.states.size(); ++i) {
    const StateSet allows = model.states[i];
    uint32_t barred = 0;
    for (StateSet out = coded & ~allows; out != 0; out &= out - 1)
      barred |= 1u << codes[static_cast<size_t>(std::countr_zero(out))];
    const int32_t room = std::popcount(~coded & allows) + unused;
    const auto first = static_cast<uint32_t>(columnFace.size());
    // Among the faces inside face `within`, the largest that fit the room.
    auto add = [&](uint32_t within) {
      for (uint32_t j = insideStart_[within]; j < insideStart_[within + 1]; ++j) {
        const auto& [face, literals] = faces_[inside_[j]];
        ++operations;
        if ((face & barred) != 0 || std::popcount(face & free) > room) continue;
        bool inside = false;
        for (uint32_t k = first; k < columnFace.size() && !inside; ++k)
          inside = (columnFace[k] & face) == face;
        operations += static_cast<int64_t>(columnFace.size() - first);
        if (inside) continue;
        columnFace.push_back(face);
        slack.push_back(model.literals[i] + literals);
      }
    };
    if (avoidStart_.empty()) {
      add(0);  // the whole code space
    } else {
      // The largest faces that avoid the barred codes, from the table; one
      // with too many free codes for the room gives way to its largest
      // faces that fit.
      for (uint32_t k = avoidStart_[barred]; k < avoidStart_[barred + 1]; ++k) {
        const auto& [face, literals] = faces_[avoiding_[k]];
        ++operations;
        if (std::popcount(face & free) <= room) {
          columnFace.push_back(face);
          slack.push_back(model.literals[i] + literals);
        }
      }
      for (uint32_t k = avoidStart_[barred]; k < avoidStart_[barred + 1]; ++k)
        if (std::popcount(faces_[avoiding_[k]].first & free) > room) add(avoiding_[k]);
    }
    columnStart[i + 1] = static_cast<uint32_t>(columnFace.size());
  }
  int32_t total = 0;
  for (size_t p = 0; p + 1 < model.start.size(); ++p) {
    const int32_t s = model.pointState[p];
    const uint32_t code = codes[static_cast<size_t>(s)];
    // Which columns cover the point: those whose face holds its code, or
    // for an uncoded state, has a free one.
    auto covers = [&](uint32_t face) {
      return code != kNoCode ? ((face >> code) & 1u) != 0 : (face & free) != 0;
    };
    int32_t price = INT32_MAX;
    for (uint32_t h = model.start[p]; h < model.start[p + 1]; ++h) {
      const uint32_t i = model.holding[h];
      for (uint32_t k = columnStart[i]; k < columnStart[i + 1]; ++k)
        if (covers(columnFace[k])) price = std::min(price, slack[k]);
      operations += columnStart[i + 1] - columnStart[i];
    }
    if (price == INT32_MAX || price == 0) continue;
    for (uint32_t h = model.start[p]; h < model.start[p + 1]; ++h) {
      const uint32_t i = model.holding[h];
      for (uint32_t k = columnStart[i]; k < columnStart[i + 1]; ++k)
        if (covers(columnFace[k])) slack[k] -= price;
      operations += columnStart[i + 1] - columnStart[i];
    }
    total += price;
  }
  return total;
}

}  // namespace ormelo::detail
