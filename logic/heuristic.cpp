// The heuristic minimiser: the expand / irredundant / reduce loop of
// two-level minimisation, over rows that each feed a set of functions.

#include <algorithm>
#include <bit>
#include <cassert>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "logic/cube_algebra.h"
#include "logic/sop.h"
#include "logic/stop.h"

namespace ormelo {

namespace {

// Without a call to a library popcount, which the portable build uses.
inline bool AtMostFourBits(uint64_t m) {
  m &= m - 1;
  m &= m - 1;
  m &= m - 1;
  return (m & (m - 1)) == 0;
}

struct Row {
  Cube input;
  FunctionSet outputs;
  bool gone = false;
};

// One way through the loop: which rows expand first (by size; or by
// weight, lightest or heaviest first), whether a raised literal is
// chosen to bring the cube closer to other rows, and whether irredundant
// chooses the rows to keep as a covering problem or only drops
// connections.
enum class ExpandOrder { Size, Light, Heavy };
struct Way {
  ExpandOrder order = ExpandOrder::Size;
  bool toward = false;
  bool chooseRows = true;
};

struct Order {
  int64_t first = 0, second = 0;
  friend auto operator<=>(const Order&, const Order&) = default;
};

class Heuristic {
 public:
  Heuristic(const MultiFunction& f, bool literalsFirst, std::vector<Way> ways)
      : f_(f),
        literalsFirst_(literalsFirst),
        m_(static_cast<int32_t>(f.functions.size())),
        ways_(std::move(ways)) {
    for (const CubeFunction& g : f.functions) {
      std::vector<Cube> upper = g.on;
      upper.insert(upper.end(), g.dontCare.begin(), g.dontCare.end());
      off_.push_back(Complement(upper, f.variables));
    }
  }

  std::vector<PlaRow> Run() {
    std::vector<PlaRow> start;
    for (int32_t j = 0; j < m_; ++j)
      for (const Cube& c : f_.functions[static_cast<size_t>(j)].on) {
        PlaRow r{c, {}};
        r.outputs.Add(j);
        start.push_back(r);
      }
    std::sort(start.begin(), start.end());
    std::vector<Row> initial;
    for (const PlaRow& r : start) {
      if (!initial.empty() && initial.back().input == r.input) {
        for (size_t w = 0; w < 2; ++w) initial.back().outputs.words[w] |= r.outputs.words[w];
      } else {
        initial.push_back(Row{r.input, r.outputs, false});
      }
    }
    std::vector<Row> best;
    std::optional<Order> bestCost;
    // Asked to stop after the first way, the best of the ways done stands.
    TryWay(ways_[0], initial, best, bestCost);
    try {
      for (size_t w = 1; w < ways_.size(); ++w) TryWay(ways_[w], initial, best, bestCost);
      if (ways_.size() > 1) FromPool(best, bestCost);
    } catch (const MinimisationStopped&) {
    }
    std::vector<PlaRow> out;
    for (const Row& r : best) out.push_back(PlaRow{r.input, r.outputs});
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  // The rows of every way's cover together hold a cover the ways
  // themselves miss: fewest of them chosen, then the loop from there.
  void FromPool(std::vector<Row>& best, std::optional<Order>& bestCost) {
    std::sort(pool_.begin(), pool_.end(),
              [](const Row& a, const Row& b) { return a.input < b.input; });
    rows_.clear();
    for (const Row& r : pool_) {
      if (!rows_.empty() && rows_.back().input == r.input) {
        for (size_t w = 0; w < 2; ++w) rows_.back().outputs.words[w] |= r.outputs.words[w];
      } else {
        rows_.push_back(r);
      }
    }
    order_ = ExpandOrder::Size;
    toward_ = false;
    sparse_ = false;
    coverRows_ = !literalsFirst_;
    Irredundant();
    const Order cost = Improve();
    if (cost < *bestCost) {
      bestCost = cost;
      best = rows_;
    }
  }

  // One way from the initial rows; its cover replaces `best` when cheaper
  // or the first.
  void TryWay(const Way& way, const std::vector<Row>& initial, std::vector<Row>& best,
              std::optional<Order>& bestCost) {
    order_ = way.order;
    toward_ = way.toward;
    coverRows_ = way.chooseRows && !literalsFirst_;
    sparse_ = false;
    rows_ = initial;
    Order cost = Improve();
    if (m_ > 1) {
      // Rows feed only what the cover needs of them now; with fewer
      // functions to keep clear of, their inputs may grow.
      const std::vector<Row> kept = rows_;
      sparse_ = true;
      order_ = ExpandOrder::Size;
      toward_ = false;
      Expand();
      Irredundant();
      if (Cost() < cost) {
        cost = Cost();
      } else {
        rows_ = kept;
      }
    }
    pool_.insert(pool_.end(), rows_.begin(), rows_.end());
    if (!bestCost || cost < *bestCost) {
      bestCost = cost;
      best = rows_;
    }
  }

  Order Cost() const {
    int64_t rows = 0, literals = 0;
    for (const Row& r : rows_) {
      ++rows;
      for (int32_t j = 0; j < m_; ++j)
        if (r.outputs.Has(j)) literals += std::popcount(r.input.care);
    }
    return literalsFirst_ ? Order{literals, rows} : Order{rows, literals};
  }

  bool Valid(const Cube& c, int32_t j) const {
    for (const Cube& r : off_[static_cast<size_t>(j)])
      if (c.Overlaps(r)) return false;
    return true;
  }

  // Largest first, ties in row order.
  std::vector<size_t> BySize(bool largestFirst) const {
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const int32_t la = std::popcount(rows_[a].input.care);
      const int32_t lb = std::popcount(rows_[b].input.care);
      return largestFirst ? la < lb : la > lb;
    });
    return order;
  }

  void Compact() {
    std::erase_if(rows_, [](const Row& r) { return r.gone; });
  }

  // Each row grown into a prime: first towards the rows it can swallow,
  // fewest raised literals first, then literal by literal keeping clear
  // of the off-sets; then fed to every function it implies.
  // Rows where the cover is dense weigh more: each literal or function of
  // the row counts the rows that share it.
  std::vector<size_t> ByWeight(bool lightFirst) const {
    int64_t ones[64] = {}, zeros[64] = {};
    std::vector<int64_t> feeds(static_cast<size_t>(m_), 0);
    for (const Row& r : rows_) {
      for (int32_t v = 0; v < f_.variables; ++v) {
        const uint64_t b = uint64_t{1} << v;
        if ((r.input.care & b) == 0 || (r.input.value & b) != 0) ++ones[v];
        if ((r.input.care & b) == 0 || (r.input.value & b) == 0) ++zeros[v];
      }
      for (int32_t j = 0; j < m_; ++j)
        if (r.outputs.Has(j)) ++feeds[static_cast<size_t>(j)];
    }
    std::vector<int64_t> weight(rows_.size(), 0);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      for (int32_t v = 0; v < f_.variables; ++v) {
        const uint64_t b = uint64_t{1} << v;
        if ((r.input.care & b) == 0 || (r.input.value & b) != 0) weight[i] += ones[v];
        if ((r.input.care & b) == 0 || (r.input.value & b) == 0) weight[i] += zeros[v];
      }
      for (int32_t j = 0; j < m_; ++j)
        if (r.outputs.Has(j)) weight[i] += feeds[static_cast<size_t>(j)];
    }
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return lightFirst ? weight[a] < weight[b] : weight[a] > weight[b];
    });
    return order;
  }

  void Expand() {
    for (const size_t i :
         order_ == ExpandOrder::Size ? BySize(true) : ByWeight(order_ == ExpandOrder::Light)) {
      StopPoint();
      if (rows_[i].gone) continue;
      Cube c = rows_[i].input;
      FunctionSet outs = rows_[i].outputs;
      conflict_.clear();
      auto addOff = [&](int32_t j) {
        for (const Cube& r : off_[static_cast<size_t>(j)]) {
          conflict_.push_back((c.value ^ r.value) & c.care & r.care);
        }
      };
      for (int32_t j = 0; j < m_; ++j)
        if (outs.Has(j)) addOff(j);
      // Off-cubes a few raised literals from the cube: the only ones that
      // can stop raising that few.
      auto gather = [&] {
        near_.clear();
        for (const uint64_t m : conflict_)
          if (AtMostFourBits(m)) near_.push_back(m);
      };
      auto raise = [&](uint64_t vars) {
        c.care &= ~vars;
        c.value &= c.care;
        for (uint64_t& m : conflict_) m &= ~vars;
        gather();
      };
      gather();
      candidates_.clear();
      for (size_t k = 0; k < rows_.size(); ++k)
        if (k != i && !rows_[k].gone && (!sparse_ || outs.Contains(rows_[k].outputs)))
          candidates_.push_back(k);
      for (;;) {
        uint64_t blocked = 0;
        for (const uint64_t m : near_)
          if ((m & (m - 1)) == 0) blocked |= m;
        const uint64_t free = c.care & ~blocked;
        if (free == 0) break;
        // The cheapest row to swallow. A row that cannot be swallowed now
        // never can in this expansion (the cube only grows and its blocked
        // literals stay), so it leaves the candidates for good.
        size_t target = rows_.size();
        int32_t targetNeed = 65;
        uint64_t targetVars = 0;
        size_t kept = 0;
        for (size_t q = 0; q < candidates_.size(); ++q) {
          const size_t k = candidates_[q];
          const Cube& d = rows_[k].input;
          const uint64_t need = c.care & (~d.care | (c.value ^ d.value));
          if ((need & ~free) != 0 || need == 0) continue;
          candidates_[kept++] = k;
          const int32_t count = std::popcount(need);
          if (count >= targetNeed) continue;
          bool ok = true;
          const std::vector<uint64_t>& list = count <= kNear ? near_ : conflict_;
          for (size_t r = 0; r < list.size() && ok; ++r) ok = (list[r] & ~need) != 0;
          const Cube grown{c.value & ~need, c.care & ~need};
          for (int32_t j = 0; j < m_ && ok; ++j)
            if (rows_[k].outputs.Has(j) && !outs.Has(j)) ok = Valid(grown, j);
          if (!ok) {
            --kept;
            continue;
          }
          target = k;
          targetNeed = count;
          targetVars = need;
        }
        candidates_.resize(kept);
        if (target < rows_.size()) {
          raise(targetVars);
          for (int32_t j = 0; j < m_; ++j)
            if (rows_[target].outputs.Has(j) && !outs.Has(j)) {
              outs.Add(j);
              addOff(j);
            }
          gather();
          continue;
        }
        // No row to swallow: raise the literal that blocks the fewest
        // others (the second way: first the one bringing the cube closer
        // to the most rows).
        std::fill(std::begin(closer_), std::end(closer_), 0);
        for (size_t k = 0; k < rows_.size() && toward_; ++k) {
          if (k == i || rows_[k].gone) continue;
          const Cube& d = rows_[k].input;
          for (uint64_t bits = free & (~d.care | (c.value ^ d.value)); bits != 0; bits &= bits - 1)
            ++closer_[std::countr_zero(bits)];
        }
        int32_t bestVar = -1, bestThreat = 0;
        for (uint64_t bits = free; bits != 0; bits &= bits - 1) {
          const uint64_t v = bits & (~bits + 1);
          const int32_t b = std::countr_zero(v);
          int32_t threat = 0;
          for (const uint64_t m : near_) {
            const uint64_t rest = m & (m - 1);  // two bits: rest has one
            if ((m & v) != 0 && rest != 0 && (rest & (rest - 1)) == 0) ++threat;
          }
          if (bestVar < 0 || closer_[b] > closer_[bestVar] ||
              (closer_[b] == closer_[bestVar] && threat < bestThreat)) {
            bestVar = b;
            bestThreat = threat;
          }
        }
        raise(uint64_t{1} << bestVar);
      }
      for (int32_t j = 0; j < m_; ++j)
        if (!sparse_ && !outs.Has(j) && Valid(c, j)) outs.Add(j);
      rows_[i].input = c;
      rows_[i].outputs = outs;
      for (size_t k = 0; k < rows_.size(); ++k)
        if (k != i && !rows_[k].gone && c.Contains(rows_[k].input) &&
            outs.Contains(rows_[k].outputs))
          rows_[k].gone = true;
    }
    Compact();
  }

  // The other rows feeding j, and j's don't-cares.
  // Only cubes meeting row i matter to what it alone covers: gathered once
  // per row, then sorted out per function.
  void Neighbours(size_t i) {
    neighbours_.clear();
    const Cube& c = rows_[i].input;
    for (size_t k = 0; k < rows_.size(); ++k)
      if (k != i && !rows_[k].gone && rows_[k].input.Overlaps(c)) neighbours_.push_back(k);
  }

  void Others(size_t i, int32_t j) {
    others_.clear();
    const Cube& c = rows_[i].input;
    for (const Cube& d : f_.functions[static_cast<size_t>(j)].dontCare)
      if (d.Overlaps(c)) others_.push_back(d);
    for (const size_t k : neighbours_)
      if (!rows_[k].gone && rows_[k].outputs.Has(j)) others_.push_back(rows_[k].input);
  }

  // Connections the other rows make up for are dropped, smallest rows
  // first; rows feeding nothing go.
  void DropConnections() {
    for (const size_t i : BySize(false)) {
      StopPoint();
      Neighbours(i);
      for (int32_t j = 0; j < m_; ++j) {
        if (!rows_[i].outputs.Has(j)) continue;
        Others(i, j);
        if (CoversCube(others_, rows_[i].input)) rows_[i].outputs.Remove(j);
      }
      if (rows_[i].outputs.Empty()) rows_[i].gone = true;
    }
    Compact();
  }

  // The fewest rows that still cover every function: rows some function
  // needs stay, and of the rest a smallest set is chosen that covers what
  // those leave open (exactly where the search is small, greedily
  // beyond); then the connections the others make up for are dropped.
  // When the pieces to cover grow too many, only the rows the needed ones
  // cover go before connections are dropped.
  void Irredundant() {
    if (coverRows_) ChooseRows();
    DropConnections();
  }

  void ChooseRows() {
    const size_t n = rows_.size();
    std::vector<char> needed(n, 0);
    for (size_t i = 0; i < n; ++i) {
      StopPoint();
      Neighbours(i);
      for (int32_t j = 0; j < m_ && !needed[i]; ++j) {
        if (!rows_[i].outputs.Has(j)) continue;
        Others(i, j);
        if (!CoversCube(others_, rows_[i].input)) needed[i] = 1;
      }
    }
    // A row the needed ones and the don't-cares cover goes; the others
    // are the columns of the covering problem, each function they feed
    // and those leave open a part of its rows.
    std::vector<std::pair<size_t, int32_t>> partial;
    std::vector<char> column(n, 0);
    for (size_t p = 0; p < n; ++p) {
      if (needed[p]) continue;
      StopPoint();
      Neighbours(p);
      for (int32_t j = 0; j < m_; ++j) {
        if (!rows_[p].outputs.Has(j)) continue;
        Fixed(p, j, needed);
        if (CoversCube(fixed_, rows_[p].input)) continue;
        partial.emplace_back(p, j);
        column[p] = 1;
      }
      if (!column[p]) rows_[p].gone = true;
    }
    std::vector<size_t> open;
    std::vector<int32_t> slot(n, -1);
    for (size_t i = 0; i < n; ++i)
      if (column[i]) {
        slot[i] = static_cast<int32_t>(open.size());
        open.push_back(i);
      }
    sets_.clear();
    int64_t pieces = 0;
    bool ok = open.size() >= 2;
    for (size_t q = 0; q < partial.size() && ok; ++q) {
      StopPoint();
      const auto [p, j] = partial[q];
      Neighbours(p);
      Fixed(p, j, needed);
      choice_.clear();
      choice_.push_back(p);
      for (const size_t k : neighbours_)
        if (column[k] && rows_[k].outputs.Has(j)) choice_.push_back(k);
      ok = Split(rows_[p].input, 0, fixed_.size(), 0, choice_.size(), slot, pieces);
    }
    if (ok) {
      std::sort(sets_.begin(), sets_.end());
      sets_.erase(std::unique(sets_.begin(), sets_.end()), sets_.end());
      const std::vector<char> keep = SmallestCover(sets_, open.size());
      for (size_t q = 0; q < open.size(); ++q)
        if (!keep[q]) rows_[open[q]].gone = true;
    }
    Compact();
  }

  // j's don't-cares and the needed rows feeding j that meet row p (its
  // neighbours gathered).
  void Fixed(size_t p, int32_t j, const std::vector<char>& needed) {
    fixed_.clear();
    const Cube& c = rows_[p].input;
    for (const Cube& d : f_.functions[static_cast<size_t>(j)].dontCare)
      if (d.Overlaps(c)) fixed_.push_back(d);
    for (const size_t k : neighbours_)
      if (needed[k] && rows_[k].outputs.Has(j)) fixed_.push_back(rows_[k].input);
  }

  // Cuts `piece` until every cube of fixed_ and choice_ (from the given
  // starts on; the lists grow as a stack) holds it or misses it; each
  // piece no fixed cube holds asks for one of the open rows holding it.
  // False when the pieces grow too many.
  bool Split(const Cube& piece, size_t fixedFrom, size_t fixedTo, size_t choiceFrom,
             size_t choiceTo, const std::vector<int32_t>& slot, int64_t& pieces) {
    if (++pieces > kMaxPieces) return false;
    const size_t f0 = fixed_.size(), c0 = choice_.size();
    int32_t cut = -1;
    for (size_t q = fixedFrom; q < fixedTo; ++q) {
      const Cube& d = fixed_[q];
      if (!d.Overlaps(piece)) continue;
      if (d.Contains(piece)) {
        fixed_.resize(f0);
        return true;
      }
      if (cut < 0) cut = std::countr_zero(d.care & ~piece.care);
      fixed_.push_back(d);
    }
    for (size_t q = choiceFrom; q < choiceTo; ++q) {
      const size_t k = choice_[q];
      const Cube& d = rows_[k].input;
      if (!d.Overlaps(piece)) continue;
      if (cut < 0 && !d.Contains(piece)) cut = std::countr_zero(d.care & ~piece.care);
      choice_.push_back(k);
    }
    const size_t f1 = fixed_.size(), c1 = choice_.size();
    bool ok = true;
    if (cut < 0) {
      std::vector<int32_t> set;
      for (size_t q = c0; q < c1; ++q) set.push_back(slot[choice_[q]]);
      std::sort(set.begin(), set.end());
      sets_.push_back(std::move(set));
    } else {
      const uint64_t v = uint64_t{1} << cut;
      for (const uint64_t half : {uint64_t{0}, v}) {
        if (!ok) break;
        const Cube part{piece.value | half, piece.care | v};
        ok = Split(part, f0, f1, c0, c1, slot, pieces);
      }
    }
    fixed_.resize(f0);
    choice_.resize(c0);
    return ok;
  }

  // Fewest columns meeting every set, each group of sets that share no
  // column with the others on its own.
  static std::vector<char> SmallestCover(const std::vector<std::vector<int32_t>>& sets,
                                         size_t columns) {
    std::vector<size_t> root(columns);
    for (size_t c = 0; c < columns; ++c) root[c] = c;
    auto find = [&](size_t c) {
      while (root[c] != c) c = root[c] = root[root[c]];
      return c;
    };
    for (const std::vector<int32_t>& s : sets)
      for (size_t q = 1; q < s.size(); ++q) {
        const size_t a = find(static_cast<size_t>(s[0])), b = find(static_cast<size_t>(s[q]));
        if (a != b) root[std::max(a, b)] = std::min(a, b);
      }
    std::vector<std::vector<size_t>> groups(columns);
    for (size_t s = 0; s < sets.size(); ++s)
      groups[find(static_cast<size_t>(sets[s][0]))].push_back(s);
    std::vector<char> chosen(columns, 0);
    for (const std::vector<size_t>& g : groups)
      if (!g.empty()) CoverGroup(sets, g, chosen);
    return chosen;
  }

  // Branch and bound from the greedy answer, which stands when the search
  // runs past its steps. Ties keep the earlier columns.
  static void CoverGroup(const std::vector<std::vector<int32_t>>& all,
                         const std::vector<size_t>& group, std::vector<char>& chosen) {
    std::vector<int32_t> columns;
    for (const size_t s : group) columns.insert(columns.end(), all[s].begin(), all[s].end());
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    const size_t nc = columns.size(), ns = group.size();
    std::vector<std::vector<size_t>> sets(ns), colSets(nc);
    for (size_t s = 0; s < ns; ++s)
      for (const int32_t c : all[group[s]]) {
        const auto local = static_cast<size_t>(std::lower_bound(columns.begin(), columns.end(), c) -
                                               columns.begin());
        sets[s].push_back(local);
        colSets[local].push_back(s);
      }
    std::vector<uint32_t> cover(ns, 0);
    std::vector<char> pick(nc, 0);
    auto take = [&](size_t c) {
      pick[c] = 1;
      for (const size_t s : colSets[c]) ++cover[s];
    };
    auto drop = [&](size_t c) {
      pick[c] = 0;
      for (const size_t s : colSets[c]) --cover[s];
    };
    // Greedy: the column meeting the most open sets.
    std::vector<size_t> count(nc);
    for (size_t c = 0; c < nc; ++c) count[c] = colSets[c].size();
    size_t left = ns;
    while (left > 0) {
      size_t best = 0;
      for (size_t c = 1; c < nc; ++c)
        if (count[c] > count[best]) best = c;
      for (const size_t s : colSets[best])
        if (cover[s] == 0) {
          --left;
          for (const size_t d : sets[s]) --count[d];
        }
      take(best);
    }
    // A pick the others make useless goes.
    for (size_t c = 0; c < nc; ++c) {
      if (!pick[c]) continue;
      bool useless = true;
      for (const size_t s : colSets[c]) useless = useless && cover[s] > 1;
      if (useless) drop(c);
    }
    std::vector<char> best = pick;
    size_t bound = 0;
    for (const char p : pick) bound += p ? 1 : 0;
    for (size_t c = 0; c < nc; ++c)
      if (pick[c]) drop(c);
    std::vector<uint32_t> stamp(nc, 0);
    uint32_t now = 0;
    // Open sets sharing no column: each needs a column of its own.
    auto apart = [&] {
      ++now;
      size_t lower = 0;
      for (size_t s = 0; s < ns; ++s) {
        if (cover[s] != 0) continue;
        bool free = true;
        for (const size_t c : sets[s]) free = free && stamp[c] != now;
        if (!free) continue;
        ++lower;
        for (const size_t c : sets[s]) stamp[c] = now;
      }
      return lower;
    };
    int64_t steps = 0;
    // Depth-first over the columns of the open set with fewest.
    const std::function<void(size_t)> search = [&](size_t picked) {
      if (++steps > kMaxCoverSteps) return;
      size_t open = ns;
      for (size_t s = 0; s < ns; ++s)
        if (cover[s] == 0 && (open == ns || sets[s].size() < sets[open].size())) open = s;
      if (open == ns) {
        bound = picked;
        best = pick;
        return;
      }
      if (picked + apart() >= bound) return;
      for (const size_t c : sets[open]) {
        take(c);
        search(picked + 1);
        drop(c);
      }
    };
    if (apart() < bound) search(0);
    for (size_t c = 0; c < nc; ++c)
      if (best[c]) chosen[static_cast<size_t>(columns[c])] = 1;
  }

  // The loop from the rows as they are; leaves the best cover in rows_.
  Order Improve() {
    Expand();
    Irredundant();
    std::vector<Row> best = rows_;
    Order bestCost = Cost();
    for (int round = 0; round < 20; ++round) {
      Reduce();
      Expand();
      Irredundant();
      if (Cost() >= bestCost) {
        rows_ = best;
        if (!LastGasp(bestCost)) break;
      }
      bestCost = Cost();
      best = rows_;
    }
    rows_ = best;
    return bestCost;
  }

  // Row i shrunk to the smallest cube holding what only it covers, fed
  // only to the functions it still covers alone; nothing when no point is
  // its alone.
  std::optional<Row> Reduced(size_t i) {
    Row row = rows_[i];
    std::optional<Cube> shrunk;
    Neighbours(i);
    for (int32_t j = 0; j < m_; ++j) {
      if (!row.outputs.Has(j)) continue;
      Others(i, j);
      const std::optional<Cube> part = SupercubeOfRest(others_, row.input);
      if (!part) {
        row.outputs.Remove(j);
        continue;
      }
      shrunk = shrunk ? Supercube(*shrunk, *part) : *part;
    }
    if (!shrunk) return std::nullopt;
    row.input = *shrunk;
    return row;
  }

  // Every row reduced in turn, largest first, so that the next expansion
  // can take another way.
  void Reduce() {
    for (const size_t i : BySize(true)) {
      const std::optional<Row> r = Reduced(i);
      if (r) {
        rows_[i] = *r;
      } else {
        rows_[i].gone = true;
      }
    }
    Compact();
  }

  // Each row reduced on its own against all the others, then grown again:
  // a prime that swallows two reduced rows may replace two of the cover.
  // True when the cover got cheaper than `bar`.
  bool LastGasp(const Order& bar) {
    const std::vector<Row> base = rows_;
    std::vector<Row> reduced;
    for (size_t i = 0; i < base.size(); ++i)
      if (const std::optional<Row> r = Reduced(i)) reduced.push_back(*r);
    rows_ = reduced;
    Expand();
    const std::vector<Row> grown = rows_;
    rows_ = base;
    for (const Row& g : grown) {
      bool known = false;
      for (const Row& b : base) known = known || (b.input == g.input && b.outputs == g.outputs);
      if (!known) rows_.push_back(g);
    }
    Irredundant();
    return Cost() < bar;
  }

  const MultiFunction& f_;
  bool literalsFirst_;
  int32_t m_;
  std::vector<Way> ways_;
  std::vector<std::vector<Cube>> off_;
  std::vector<Row> rows_;
  std::vector<Row> pool_;
  std::vector<Cube> others_;
  std::vector<size_t> neighbours_, candidates_, choice_;
  std::vector<Cube> fixed_;
  std::vector<std::vector<int32_t>> sets_;
  std::vector<uint64_t> conflict_, near_;
  int32_t closer_[64] = {};
  bool toward_ = false;
  ExpandOrder order_ = ExpandOrder::Size;
  bool sparse_ = false;     // expansion keeps each row's functions
  bool coverRows_ = false;  // rows count first: irredundant chooses among them
  static constexpr int32_t kNear = 4;
  static constexpr int64_t kMaxPieces = 1000;
  static constexpr int64_t kMaxCoverSteps = 300;
};

}  // namespace

Cover HeuristicMinimumCover(const CubeFunction& f) {
  MultiFunction one;
  one.variables = f.variables;
  one.functions.push_back(f);
  Cover out;
  out.variables = f.variables;
  for (const PlaRow& r : Heuristic(one, true, {Way{}}).Run()) out.cubes.push_back(r.input);
  return out;
}

PlaCover MinimiseMultiOutput(const MultiFunction& f, Effort effort) {
  assert(f.functions.size() <= static_cast<size_t>(kMaxPlaFunctions));
  PlaCover out;
  out.variables = f.variables;
  out.functions = static_cast<int32_t>(f.functions.size());
  // Fast keeps the greedy irredundant: in the walk of the PLA search the
  // covering choice cost time and, on s1, rows (47 against 44).
  std::vector<Way> ways{Way{ExpandOrder::Size, false, false}};
  if (effort == Effort::Thorough && f.functions.size() > 1) {
    // Each wins on some machines. The first is Fast's, and the first and
    // last are the greedy irredundant alone, so Thorough never keeps more
    // rows than Fast or than that did.
    using enum ExpandOrder;
    ways = {Way{Size, false, false}, Way{Size, false, true}, Way{Size, true, true},
            Way{Light, true, true},  Way{Heavy, true, true}, Way{Light, false, true},
            Way{Size, true, false}};
  }
  out.rows = Heuristic(f, false, std::move(ways)).Run();
  return out;
}

}  // namespace ormelo
