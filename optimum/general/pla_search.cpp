// The PLA-terms search. Codes of few literals mostly have few rows too, so
// literal codes are the first start; codes that keep the
// machine's groups of states (states that do the same under the same
// input, which a symbolic minimiser merges into one row) on faces of their
// own are the second, the way the symbolic encoders reason. Walkers then
// improve both under the shared cover itself. Each walker has a fixed
// number of evaluations and its own seed, so the walk depends on neither
// the clock nor the thread count unless the time limit cuts it short.
//
// Where the encodings up to bit permutations are few, a branch and bound
// over them proves the least number of rows: the exact shared cover of a
// partial encoding (uncoded states don't-cares) is a bound from below for
// every completion, since each completion's cover is a cover of it too.
// Elsewhere the same bound over every partial encoding of the first few
// states (those with the most rows, then the most tied to them) is the
// lower bound the result reports.
#include "optimum/general/pla_search.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "logic/cube_algebra.h"
#include "logic/sop.h"
#include "logic/stop.h"
#include "optimum/costing.h"
#include "optimum/general/machine_functions.h"
#include "optimum/general/search_internal.h"

namespace ormelo::detail {
namespace {

using Clock = std::chrono::steady_clock;
using Codes = std::vector<uint32_t>;

// (rows, input literals) of a shared cover: the order results are ranked by.
struct PlaScore {
  int32_t rows = 0;
  int32_t literals = 0;
  friend auto operator<=>(const PlaScore&, const PlaScore&) = default;
};
constexpr PlaScore kNoScore{1 << 30, 1 << 30};

// Exact work allowed per cover while walking, and in the proof, where it is
// the result's own budget so that the result's cover is the proof's.
constexpr int64_t kWalkBudget = 40000;
constexpr int64_t kProofBudget = 400000;
// Evaluations per walker, and walkers: fixed, whatever the thread count.
constexpr int64_t kWalkEvaluations = 3000;
// A walker whose covers are the heuristic's, each far dearer than a small
// exact one, stops at four fifths of its count; past this many lines of
// the machine, fewer again, in proportion.
constexpr int64_t kHeuristicFifths = 4;
constexpr int64_t kWalkLines = 600;
constexpr int32_t kWalkers = 6;
// One in this many moves that break more groups' faces than they mend is
// costed all the same; refused moves count this many to an evaluation.
constexpr uint64_t kCostedFaceBreakers = 4;
constexpr int64_t kRefusedPerEvaluation = 8;
// The proof runs where there are at most this many encodings up to bit
// permutations.
constexpr double kMostProofLeaves = 20000;
// The partial encodings a level of the bound from the first states may
// hold, and a tenth of it for functions of more variables than this.
constexpr int64_t kMostLevelNodes = 25000;
constexpr int32_t kSmallLevelVariables = 8;
// Under a time limit, the share of it the search may take before the
// candidates are costed.
constexpr double kSearchShare = 0.9;

struct Limits {
  Clock::time_point deadline = Clock::time_point::max();  // max: no time limit
  const std::atomic<bool>* stop = nullptr;
  bool Interrupted() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
  bool Stopped() const { return Interrupted() || Clock::now() >= deadline; }
};

struct CodesHash {
  size_t operator()(const Codes& c) const {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ c.size();
    for (uint32_t w : c) {
      h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      h *= 0xFF51AFD7ED558CCDull;
    }
    return static_cast<size_t>(h ^ (h >> 33));
  }
};

PlaScore ScoreOf(const PlaCover& pla) {
  PlaScore s{static_cast<int32_t>(pla.rows.size()), 0};
  for (const PlaRow& r : pla.rows) s.literals += r.input.Literals();
  return s;
}

// Shared covers of whole and partial encodings. One per thread.
class Scorer {
 public:
  // With limits, the heuristic gives kNoScore once they stop the search.
  explicit Scorer(const MachineFunctions& mf, const Limits* limits = nullptr)
      : mf_(mf), exactFits_(mf.TablesFit() && mf.FunctionCount() <= kMaxExactMultiFunctions) {
    if (limits != nullptr) stopped_ = [limits] { return limits->Stopped(); };
  }

  // The exact cover's score, or nothing past the budget or where the
  // functions do not fit the exact minimiser. Partial encodings welcome.
  std::optional<PlaScore> Exact(const Codes& codes, int64_t budget) {
    if (!exactFits_) return std::nullopt;
    mf_.Tables(codes, tables_);
    const std::optional<PlaCover> pla = ExactMultiOutput(tables_, mf_.Variables(), budget);
    if (!pla) return std::nullopt;
    return ScoreOf(*pla);
  }

  // Whether Whole still tries the exact cover.
  bool Exacting() const { return exactFits_ && (tried_ < 8 || 2 * failed_ < tried_); }

  // A whole encoding's rows while walking: exact while it keeps to the
  // budget, the fast heuristic once it has failed more often than not.
  PlaScore Whole(const Codes& codes) {
    if (const auto it = cache_.find(codes); it != cache_.end()) return it->second;
    std::optional<PlaScore> s;
    if (Exacting()) {
      ++tried_;
      s = Exact(codes, kWalkBudget);
      if (!s) ++failed_;
    }
    if (!s) s = Heuristic(codes);
    if (*s == kNoScore) return *s;
    if (cache_.size() > (size_t{1} << 16)) cache_.clear();
    cache_.emplace(codes, *s);
    return *s;
  }

  PlaScore Heuristic(const Codes& codes) {
    if (!stopped_) return HeuristicCover(codes);
    try {
      StopScope scope(stopped_);
      return HeuristicCover(codes);
    } catch (const MinimisationStopped&) {
      return kNoScore;
    }
  }

 private:
  PlaScore HeuristicCover(const Codes& codes) {
    return ScoreOf(MinimiseMultiOutput(mf_.CubeFunctions(codes, on_, off_), Effort::Fast));
  }

  const MachineFunctions& mf_;
  bool exactFits_;
  std::function<bool()> stopped_;
  std::vector<TruthTable> tables_;
  std::vector<Cube> on_, off_;
  std::unordered_map<Codes, PlaScore, CodesHash> cache_;
  int64_t tried_ = 0, failed_ = 0;
};

std::vector<uint32_t> FreeCodes(const Codes& codes, int32_t bits, int32_t reset) {
  std::vector<bool> used(size_t{1} << bits, false);
  for (uint32_t c : codes) used[c] = true;
  std::vector<uint32_t> free;
  for (uint32_t c = 0; c < used.size(); ++c)
    if (!used[c] && !(c == 0 && reset != kNoState)) free.push_back(c);
  return free;
}

// Groups of states that go to the same state with the same outputs under
// the same input cube: one row each in a symbolic cover, and one row in the
// encoded cover where their codes span a face no other state's code is in.
struct Group {
  std::vector<int32_t> states;
  int32_t weight = 0;  // rows it saves
};

std::vector<Group> SymbolicGroups(const Machine& m) {
  std::map<std::tuple<uint32_t, uint32_t, int32_t, uint64_t, uint64_t>, std::vector<int32_t>> by;
  for (const Transition& t : m.transitions)
    by[{t.input.value, t.input.care, t.to, t.outputValue & t.outputCare, t.outputCare}].push_back(
        t.from);
  std::map<std::vector<int32_t>, int32_t> weights;
  for (auto& [key, states] : by) {
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    if (states.size() < 2 || static_cast<int32_t>(states.size()) >= m.StateCount()) continue;
    weights[states] += static_cast<int32_t>(states.size()) - 1;
  }
  std::vector<Group> groups;
  for (const auto& [states, weight] : weights) groups.push_back(Group{states, weight});
  return groups;
}

// The weight of the groups whose face holds another state's code.
int64_t FaceViolations(const std::vector<Group>& groups, const Codes& codes, int32_t bits,
                       std::vector<uint8_t>& member) {
  const uint32_t mask = (1u << bits) - 1;
  int64_t total = 0;
  for (const Group& g : groups) {
    uint32_t all = mask, any = 0;
    for (int32_t s : g.states) {
      all &= codes[static_cast<size_t>(s)];
      any |= codes[static_cast<size_t>(s)];
      member[static_cast<size_t>(s)] = 1;
    }
    const uint32_t fixed = ~(all ^ any) & mask;
    for (size_t s = 0; s < codes.size(); ++s)
      if (member[s] == 0 && (codes[s] & fixed) == (all & fixed)) {
        total += g.weight;
        break;
      }
    for (int32_t s : g.states) member[static_cast<size_t>(s)] = 0;
  }
  return total;
}

// Codes that put as many groups as it can on faces of their own, by swaps
// and moves from start, within a fixed amount of work.
Codes FaceEmbedding(const std::vector<Group>& groups, Codes codes, int32_t bits, int32_t reset,
                    uint64_t seed, const Limits& limits) {
  if (groups.empty()) return codes;
  std::mt19937_64 random(seed);
  std::vector<int32_t> movable;
  for (int32_t s = 0; s < static_cast<int32_t>(codes.size()); ++s)
    if (s != reset) movable.push_back(s);
  if (movable.size() < 2) return codes;
  std::vector<uint8_t> member(codes.size(), 0);
  int64_t perEvaluation = 1;
  for (const Group& g : groups)
    perEvaluation += static_cast<int64_t>(codes.size() + g.states.size());
  const int64_t evaluations = std::clamp<int64_t>(int64_t{200000000} / perEvaluation, 50, 20000);
  int64_t cost = FaceViolations(groups, codes, bits, member);
  for (int64_t e = 0; e < evaluations && cost > 0; ++e) {
    if ((e & 63) == 0 && limits.Stopped()) break;
    const size_t a = static_cast<size_t>(movable[random() % movable.size()]);
    const std::vector<uint32_t> free = FreeCodes(codes, bits, reset);
    const uint32_t old = codes[a];
    size_t b = a;
    if (!free.empty() && random() % 2 == 0) {
      codes[a] = free[random() % free.size()];
    } else {
      while (b == a) b = static_cast<size_t>(movable[random() % movable.size()]);
      std::swap(codes[a], codes[b]);
    }
    const int64_t c = FaceViolations(groups, codes, bits, member);
    if (c <= cost) {
      cost = c;
    } else if (b == a) {
      codes[a] = old;
    } else {
      std::swap(codes[a], codes[b]);
    }
  }
  return codes;
}

struct Found {
  PlaScore score = kNoScore;
  Codes codes;
  bool Better(PlaScore s, const Codes& c) const {
    return s < score || (s == score && (codes.empty() || c < codes));
  }
};

// The progress line's figures, offered from any thread, passed on at most
// about once a second and from one thread at a time.
class Progress {
 public:
  Progress(const EncodingOptions& options, Clock::time_point start)
      : options_(options), start_(start), last_(start) {}

  void Offer(PlaScore best, double share = 0, bool now = false) {
    if (!options_.progress) return;
    std::lock_guard<std::mutex> lock(mutex_);
    best_ = std::min(best_, best);
    const Clock::time_point t = Clock::now();
    if (!now && t < last_ + std::chrono::seconds(1)) return;
    last_ = t;
    EncodingProgress p;
    p.seconds = std::chrono::duration<double>(t - start_).count();
    p.best = SopCost{best_.rows, best_.literals};
    p.lowerBound = SopCost{std::min(lowerBound_, best_.rows), 0};
    p.closedShare = std::clamp(share, 0.0, 1.0);
    options_.progress(p);
  }
  void SetLowerBound(int32_t rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    lowerBound_ = rows;
  }

 private:
  const EncodingOptions& options_;
  Clock::time_point start_, last_;
  std::mutex mutex_;
  PlaScore best_ = kNoScore;
  int32_t lowerBound_ = 0;
};

// Swaps and moves to free codes, kept when the rows do not rise; stuck for
// a while, the walker goes back to its best, kicked a few swaps. A move
// that breaks more of the groups' faces than it mends is mostly refused
// before it is costed: few such moves keep the rows (on dk16, s1 and ex1
// one in four to one in eight of those that do, against a quarter to a
// half of those that do not), and the face count costs next to nothing. Each refused move counts as
// an eighth of an evaluation, so the walk still ends by its count.
Found Walk(const MachineFunctions& mf, const std::vector<Group>& groups, int32_t reset, Codes codes,
           uint64_t seed, int64_t evaluations, const Limits& limits, Progress& progress) {
  Scorer scorer(mf, &limits);
  std::mt19937_64 random(seed);
  std::vector<size_t> movable;
  for (int32_t s = 0; s < mf.States(); ++s)
    if (s != reset) movable.push_back(static_cast<size_t>(s));
  PlaScore score = scorer.Whole(codes);
  Found best{score, codes};
  if (movable.empty()) return best;
  int64_t stuck = 0;
  const int64_t patience = 2 * static_cast<int64_t>(movable.size()) + 40;
  std::vector<uint8_t> member(codes.size(), 0);
  int64_t faces = FaceViolations(groups, codes, mf.Bits(), member);
  int64_t refused = 0;
  const int64_t heuristicEvaluations = evaluations * kHeuristicFifths / 5;
  for (int64_t e = 0; e < (scorer.Exacting() ? evaluations : heuristicEvaluations); ++e) {
    if (limits.Stopped()) break;
    const size_t a = movable[random() % movable.size()];
    const std::vector<uint32_t> free = FreeCodes(codes, mf.Bits(), reset);
    if (free.empty() && movable.size() < 2) break;
    const uint32_t old = codes[a];
    size_t b = a;
    if (!free.empty() && (movable.size() < 2 || random() % 2 == 0)) {
      codes[a] = free[random() % free.size()];
    } else {
      while (b == a) b = movable[random() % movable.size()];
      std::swap(codes[a], codes[b]);
    }
    const int64_t movedFaces = FaceViolations(groups, codes, mf.Bits(), member);
    if (movedFaces > faces && random() % kCostedFaceBreakers != 0) {
      if (b == a)
        codes[a] = old;
      else
        std::swap(codes[a], codes[b]);
      if (++refused % kRefusedPerEvaluation != 0) --e;
      continue;
    }
    const PlaScore s = scorer.Whole(codes);
    if (s <= score) {
      if (s < score) stuck = 0;
      score = s;
      faces = movedFaces;
      if (best.Better(s, codes)) {
        best = Found{s, codes};
        progress.Offer(s);
      }
    } else if (b == a) {
      codes[a] = old;
    } else {
      std::swap(codes[a], codes[b]);
    }
    if (++stuck > patience && movable.size() >= 2) {
      stuck = 0;
      codes = best.codes;
      const size_t kicks = 2 + random() % std::max<size_t>(2, movable.size() / 4);
      for (size_t k = 0; k < kicks; ++k) {
        const size_t x = movable[random() % movable.size()];
        size_t y = x;
        while (y == x) y = movable[random() % movable.size()];
        std::swap(codes[x], codes[y]);
      }
      score = scorer.Whole(codes);
      faces = FaceViolations(groups, codes, mf.Bits(), member);
    }
  }
  return best;
}

// The encodings up to bit permutations, roughly: codes placed in order,
// divided by the permutations.
double EncodingCount(int32_t states, int32_t bits, bool reset) {
  double n = 1;
  const double codes = std::ldexp(1.0, bits);
  for (int32_t s = reset ? 1 : 0; s < states; ++s) n *= codes - s;
  for (int32_t b = 2; b <= bits; ++b) n /= b;
  return n;
}

struct ProofOutcome {
  bool finished = false;
  bool exact = true;  // every leaf costed exactly: a proof when finished
  Found best;
  int32_t lowerBound = 0;
};

// Branch and bound over encodings in state order, codes ascending, each
// the smallest code list of its orbit under bit permutations. A subtree is
// cut when its bound exceeds the incumbent, or ties it and every code list
// in it comes after the incumbent's: so the least score's smallest code
// list is never cut, whichever thread finds what first.
class Proof {
 public:
  Proof(const MachineFunctions& mf, int32_t reset, int32_t threads, Found start,
        const Limits& limits, Progress& progress)
      : mf_(mf),
        reset_(reset),
        threads_(threads),
        limits_(limits),
        progress_(progress),
        symmetries_(CodeSymmetries(mf.Bits(), false)),
        best_(std::move(start)) {}

  ProofOutcome Run() {
    const int32_t states = mf_.States();
    const Node root = Root();
    Scorer scorer(mf_);
    std::vector<Node> level{root};
    const size_t target = 32 * static_cast<size_t>(threads_);
    ProofOutcome out;
    while (level.size() < target && level.front().depth < states) {
      std::vector<Node> next;
      for (const Node& n : level) {
        if (limits_.Stopped()) {
          out.best = best_;
          out.lowerBound = std::min(best_.score.rows, LeastBound(level));
          return out;
        }
        Children(n, scorer, [&](Node&& child) {
          if (Open(child)) next.push_back(std::move(child));
        });
      }
      level = std::move(next);
      if (level.empty()) break;
    }
    items_ = std::move(level);
    done_ = std::vector<std::atomic<bool>>(items_.size());
    std::vector<std::thread> workers;
    const int32_t count =
        std::max(1, std::min<int32_t>(threads_, static_cast<int32_t>(items_.size())));
    for (int32_t t = 0; t < count; ++t)
      workers.emplace_back([this] {
        Scorer s(mf_);
        Work(s);
      });
    for (auto& w : workers) w.join();
    out.finished = !aborted_.load();
    out.exact = exact_.load();
    out.best = best_;
    std::vector<Node> open;
    for (size_t i = 0; i < items_.size(); ++i)
      if (!done_[i].load()) open.push_back(items_[i]);
    // A leaf costed from above may hide fewer rows, down to its subtree's
    // bound.
    out.lowerBound = std::min(best_.score.rows, LeastBound(out.exact ? open : items_));
    return out;
  }

  // A bound from the partial encodings of the first states alone, level
  // by level while a level stays within maxNodes: no encoding has fewer
  // rows than the least bound of a whole level. The level's cut nodes are
  // bounded by the incumbent already.
  int32_t LevelBound(size_t maxNodes) {
    const int32_t states = mf_.States();
    const Node root = Root();
    std::vector<Node> level{root};
    int32_t bound = 0;
    const size_t codeCount = size_t{1} << mf_.Bits();
    while (!level.empty() && level.front().depth < states) {
      const size_t free = codeCount - static_cast<size_t>(level.front().depth);
      if (level.size() * free > 4 * maxNodes) break;
      std::vector<std::vector<Node>> children(level.size());
      std::atomic<size_t> next{0};
      std::vector<std::thread> workers;
      for (int32_t t = 0; t < std::min<int32_t>(threads_, static_cast<int32_t>(level.size())); ++t)
        workers.emplace_back([&] {
          Scorer scorer(mf_);
          for (size_t i = next.fetch_add(1); i < level.size(); i = next.fetch_add(1)) {
            if (limits_.Stopped()) return;
            Children(level[i], scorer, [&](Node&& child) {
              if (Open(child)) children[i].push_back(std::move(child));
            });
          }
        });
      for (auto& w : workers) w.join();
      if (limits_.Stopped()) break;
      std::vector<Node> deeper;
      for (auto& c : children)
        for (Node& n : c) deeper.push_back(std::move(n));
      const int32_t least = std::min(Best().rows, LeastBound(deeper));
      bound = std::max(bound, least);
      // Past a budget even the few first states' covers are out of reach.
      if (least == 0 && level.front().depth >= 1) break;
      if (deeper.size() > maxNodes) break;
      level = std::move(deeper);
    }
    return bound;
  }

 private:
  struct Node {
    Codes codes;
    std::vector<uint16_t> symmetries;  // those that fix the codes so far
    uint64_t used = 0;
    int32_t depth = 0;
    PlaScore bound;
    bool leafExact = true;
  };

  // No state coded yet, every symmetry still open.
  Node Root() const {
    Node root;
    root.codes.assign(static_cast<size_t>(mf_.States()), kNoCode);
    for (size_t g = 0; g < symmetries_.size(); ++g)
      root.symmetries.push_back(static_cast<uint16_t>(g));
    if (reset_ != kNoState) root.used = 1;
    return root;
  }

  static int32_t LeastBound(const std::vector<Node>& nodes) {
    int32_t least = kNoScore.rows;
    for (const Node& n : nodes) least = std::min(least, n.bound.rows);
    return least;
  }

  bool Open(const Node& n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (n.bound != best_.score) return n.bound < best_.score;
    if (best_.codes.empty()) return true;
    const auto d = static_cast<ptrdiff_t>(n.depth);
    return !std::lexicographical_compare(best_.codes.begin(), best_.codes.begin() + d,
                                         n.codes.begin(), n.codes.begin() + d);
  }

  void Offer(const Node& leaf) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (best_.Better(leaf.bound, leaf.codes)) best_ = Found{leaf.bound, leaf.codes};
  }

  template <typename Emit>
  void Children(const Node& n, Scorer& scorer, Emit emit) {
    const int32_t s = n.depth;
    const uint32_t codeCount = 1u << mf_.Bits();
    const bool leaf = n.depth + 1 == mf_.States();
    for (uint32_t c = 0; c < codeCount; ++c) {
      if (s == reset_) {
        if (c != 0) break;
      } else if ((n.used >> c) & 1u) {
        continue;
      }
      Node child;
      if (!CanonicalNext(symmetries_, n.symmetries, c, child.symmetries)) continue;
      child.codes = n.codes;
      child.codes[static_cast<size_t>(s)] = c;
      child.used = n.used | uint64_t{1} << c;
      child.depth = n.depth + 1;
      if (const auto b = scorer.Exact(child.codes, kProofBudget)) {
        child.bound = *b;
      } else if (leaf) {
        // Past the budget a leaf costs from above: no longer a proof.
        child.bound = scorer.Heuristic(child.codes);
        child.leafExact = false;
      } else {
        child.bound = PlaScore{};
      }
      emit(std::move(child));
    }
  }

  void Work(Scorer& scorer) {
    while (!aborted_.load()) {
      const size_t i = next_.fetch_add(1);
      if (i >= items_.size()) return;
      const Node& item = items_[i];
      if (Open(item)) Visit(item, scorer);
      if (aborted_.load()) return;
      done_[i].store(true);
      const double share =
          static_cast<double>(closed_.fetch_add(1) + 1) / static_cast<double>(items_.size());
      progress_.Offer(Best(), share);
    }
  }

  PlaScore Best() {
    std::lock_guard<std::mutex> lock(mutex_);
    return best_.score;
  }

  void Visit(const Node& n, Scorer& scorer) {
    if (n.depth == mf_.States()) {
      if (!n.leafExact) exact_.store(false);
      Offer(n);
      return;
    }
    if (limits_.Stopped()) aborted_.store(true);
    if (aborted_.load(std::memory_order_relaxed)) return;
    Children(n, scorer, [&](Node&& child) {
      if (aborted_.load(std::memory_order_relaxed)) return;
      if (Open(child)) Visit(child, scorer);
    });
  }

  const MachineFunctions& mf_;
  int32_t reset_;
  int32_t threads_;
  Limits limits_;
  Progress& progress_;
  std::atomic<size_t> closed_{0};
  std::vector<std::vector<uint8_t>> symmetries_;
  std::mutex mutex_;
  Found best_;
  std::vector<Node> items_;
  std::vector<std::atomic<bool>> done_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> aborted_{false};
  std::atomic<bool> exact_{true};
};

// The machine with its states renumbered for LevelBound: those whose
// rows need the most products first, each next one the state most tied to
// those before it, so that the first few coded states hold much of the
// cover. `reset` is renumbered with them.
Machine ForLevelBound(const Machine& m, int32_t& reset) {
  const int32_t n = m.StateCount();
  std::vector<int64_t> weight(static_cast<size_t>(n), 0);
  std::vector<std::vector<int64_t>> tie(static_cast<size_t>(n),
                                        std::vector<int64_t>(static_cast<size_t>(n), 0));
  for (const Transition& t : m.transitions) {
    weight[static_cast<size_t>(t.from)] += 1 + std::popcount(t.outputValue & t.outputCare);
    if (t.to != kNoState && t.to != t.from) {
      ++tie[static_cast<size_t>(t.from)][static_cast<size_t>(t.to)];
      ++tie[static_cast<size_t>(t.to)][static_cast<size_t>(t.from)];
    }
  }
  std::vector<int32_t> order;
  std::vector<bool> placed(static_cast<size_t>(n), false);
  std::vector<int64_t> toPlaced(static_cast<size_t>(n), 0);
  for (int32_t k = 0; k < n; ++k) {
    int32_t pick = -1;
    for (int32_t s = 0; s < n; ++s) {
      if (placed[static_cast<size_t>(s)]) continue;
      auto key = [&](int32_t x) {
        return std::make_tuple(x == reset, toPlaced[static_cast<size_t>(x)],
                               weight[static_cast<size_t>(x)], -x);
      };
      if (pick < 0 || key(s) > key(pick)) pick = s;
    }
    placed[static_cast<size_t>(pick)] = true;
    order.push_back(pick);
    for (int32_t s = 0; s < n; ++s)
      toPlaced[static_cast<size_t>(s)] += tie[static_cast<size_t>(s)][static_cast<size_t>(pick)];
  }
  std::vector<int32_t> number(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) number[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
  Machine out = m;
  for (int32_t i = 0; i < n; ++i)
    out.stateNames[static_cast<size_t>(i)] =
        m.stateNames[static_cast<size_t>(order[static_cast<size_t>(i)])];
  for (Transition& t : out.transitions) {
    t.from = number[static_cast<size_t>(t.from)];
    if (t.to != kNoState) t.to = number[static_cast<size_t>(t.to)];
  }
  if (out.resetState != kNoState) out.resetState = number[static_cast<size_t>(out.resetState)];
  if (reset != kNoState) reset = number[static_cast<size_t>(reset)];
  return out;
}

}  // namespace

std::optional<EncodingResult> FindBestPlaEncoding(const Machine& machine,
                                                  const EncodingOptions& options) {
  const Clock::time_point start = Clock::now();
  const double limit = std::max(0.0, options.timeLimitSeconds);
  Limits limits;
  if (limit > 0)
    limits.deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  limits.stop = options.stop;
  // The walk and the bounds stop a tenth early: the candidates' covers
  // need that time, and cut short they lose every row the walk won.
  Limits search = limits;
  if (limit > 0)
    search.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(limit * kSearchShare));

  // Literal codes first: a strong start, and the result never has more rows
  // than they give.
  EncodingOptions literal = options;
  literal.figure = CostFigure::Literals;
  literal.progress = nullptr;
  // Under a time cap, about a third of it: the walk and the proof need the rest.
  literal.timeLimitSeconds = limit * 0.35;
  // A quarter of the literal search's work, since the walk under the
  // shared cover gains more rows from that time, but all of it on a long
  // table, where the literal steps are cheap and the walk's covers dear.
  const auto lines = static_cast<int64_t>(machine.transitions.size());
  std::optional<EncodingResult> seed = LiteralStart(machine, literal, lines > kWalkLines ? 1 : 4);
  if (!seed) return std::nullopt;
  const int32_t bits = seed->encoding.bits;
  const int32_t reset = options.resetState != kNoState ? options.resetState : machine.resetState;
  const int32_t threads =
      options.threads > 0 ? options.threads
                          : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  const MachineFunctions mf(machine, options.kind, bits);
  Progress progress(options, start);
  progress.Offer(PlaScore{seed->plaTerms, 0}, 0, true);

  // Starts: the literal codes (for three walkers of their own seeds), the
  // face embeddings from them and from a shuffle of them, and the shuffle.
  const std::vector<Group> groups = SymbolicGroups(machine);
  std::vector<Codes> starts(static_cast<size_t>(kWalkers), seed->encoding.codes);
  starts[1] = FaceEmbedding(groups, seed->encoding.codes, bits, reset, 11, search);
  {
    Codes shuffled = seed->encoding.codes;
    std::mt19937_64 random(12);
    std::vector<size_t> movable;
    for (size_t s = 0; s < shuffled.size(); ++s)
      if (static_cast<int32_t>(s) != reset) movable.push_back(s);
    for (size_t i = movable.size(); i > 1; --i)
      std::swap(shuffled[movable[i - 1]], shuffled[movable[random() % i]]);
    starts[3] = FaceEmbedding(groups, shuffled, bits, reset, 13, search);
    starts[5] = shuffled;
  }

  // Where the proof will run, the walk only seeds its incumbent.
  const bool provable = mf.TablesFit() && mf.FunctionCount() <= kMaxExactMultiFunctions &&
                        bits <= 6 &&
                        EncodingCount(mf.States(), bits, reset != kNoState) <= kMostProofLeaves;
  // The walk's work follows the effort asked for, counted in evaluations,
  // so a smaller effort gives a shorter walk and still the same result on
  // every run.
  const int64_t asked = std::max<int64_t>(
      3,
      kWalkEvaluations * std::min<int64_t>(options.effort, kDefaultEffort * 1000) / kDefaultEffort);
  const int64_t evaluations = provable ? std::max<int64_t>(3, asked / 20)
                              : lines > kWalkLines
                                  ? std::max<int64_t>(3, asked * kWalkLines / lines)
                                  : asked;
  // Two stages: every start walks a third of the work, then every walker
  // goes on from the best of them, so the work gathers where it pays.
  std::vector<Found> walked;
  Found best;
  auto stage = [&](const std::vector<Codes>& from, int64_t work, uint64_t salt) {
    std::vector<Found> out(from.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int32_t t = 0; t < std::min(threads, kWalkers); ++t)
      workers.emplace_back([&] {
        for (size_t w = next.fetch_add(1); w < from.size(); w = next.fetch_add(1))
          out[w] = Walk(mf, groups, reset, from[w], 0x9E3779B97F4A7C15ull * (w + 1) + salt, work,
                        search, progress);
      });
    for (auto& w : workers) w.join();
    for (const Found& f : out) {
      if (best.Better(f.score, f.codes)) best = f;
      walked.push_back(f);
    }
  };
  stage(starts, evaluations / 3, 0);
  stage(std::vector<Codes>(static_cast<size_t>(kWalkers), best.codes),
        evaluations - evaluations / 3, 0xD1B54A32D192ED03ull);

  std::optional<ProofOutcome> proof;
  if (provable && !search.Stopped()) {
    proof = Proof(mf, reset, threads, best, search, progress).Run();
    best = proof->best;
  }
  // A bound from the first states alone, also where the proof ran, so
  // that every proof checks it.
  int32_t levelBound = 0;
  if (mf.TablesFit() && mf.FunctionCount() <= kMaxExactMultiFunctions && bits <= 6 &&
      !search.Stopped()) {
    int32_t orderedReset = reset;
    const Machine ordered = ForLevelBound(machine, orderedReset);
    const MachineFunctions orderedFunctions(ordered, options.kind, bits);
    const int64_t nodes =
        mf.Variables() <= kSmallLevelVariables ? kMostLevelNodes : kMostLevelNodes / 10;
    const int64_t scaled =
        std::max<int64_t>(30, nodes * std::min(options.effort, kDefaultEffort) / kDefaultEffort);
    Found incumbent;
    incumbent.score = best.score;
    levelBound = Proof(orderedFunctions, orderedReset, threads, incumbent, search, progress)
                     .LevelBound(static_cast<size_t>(scaled));
  }

  const bool searchCut = search.Stopped();

  // The candidates, each costed as the result is; the fewest rows win,
  // then fewer input literals, literals, and the smaller code list.
  EncodingOptions costing = options;
  costing.bits = bits;
  // The walk's figure is the fast one: the best few distinct walkers are
  // costed again, not all, since on large machines each costing is slow.
  std::vector<Codes> candidates{best.codes};
  std::sort(walked.begin(), walked.end(), [](const Found& a, const Found& b) {
    return std::tie(a.score, a.codes) < std::tie(b.score, b.codes);
  });
  for (const Found& f : walked)
    if (candidates.size() < 3 &&
        std::find(candidates.begin(), candidates.end(), f.codes) == candidates.end())
      candidates.push_back(f.codes);
  EncodingResult chosen = *seed;
  auto key = [](const EncodingResult& r) {
    int32_t inputLiterals = 0;
    for (const PlaRow& row : r.pla.rows) inputLiterals += row.input.Literals();
    return std::make_tuple(r.plaTerms, inputLiterals, r.cost, r.encoding.codes);
  };
  std::optional<EncodingResult> proved;
  for (const Codes& c : candidates) {
    if (c.empty() || c == chosen.encoding.codes) continue;
    // Past the limits the covers give up at once; before, they keep to what is left.
    if (limit > 0)
      costing.timeLimitSeconds =
          std::max(1e-6, std::chrono::duration<double>(limits.deadline - Clock::now()).count());
    std::optional<EncodingResult> r = CostInGeneral(machine, Encoding{bits, c}, costing);
    if (!r) throw std::logic_error("PLA search: a candidate is not an encoding");
    if (proof && c == best.codes) proved = r;
    if (key(*r) < key(chosen)) chosen = std::move(*r);
  }
  bool proven = false;
  int32_t lowerBound = 0;
  if (proof) {
    if (proof->finished && proof->exact) {
      const EncodingResult& p = proved ? *proved : *seed;
      if (p.encoding.codes == best.codes && p.plaTerms == best.score.rows) {
        if (p.plaTerms > chosen.plaTerms)
          throw std::logic_error("PLA search: the proof missed an encoding");
        chosen = p;
        proven = true;
      }
    }
    lowerBound = std::min(proof->lowerBound, chosen.plaTerms);
  }
  if (proven && levelBound > chosen.plaTerms)
    throw std::logic_error("PLA search: a bound above the proven least rows");
  lowerBound = std::max(lowerBound, std::min(levelBound, chosen.plaTerms));
  chosen.figure = CostFigure::PlaTerms;
  chosen.proven = proven;
  // The clock or Ctrl-C, on the literal start or later, may change the
  // result; else the counted work ends an unproven search, repeatably.
  chosen.stoppedBy = seed->stoppedBy == StoppedBy::Effort ? StoppedBy::Nothing : seed->stoppedBy;
  if (chosen.stoppedBy == StoppedBy::Nothing && (searchCut || limits.Stopped()))
    chosen.stoppedBy = limits.Interrupted() ? StoppedBy::Interrupt : StoppedBy::TimeLimit;
  if (chosen.stoppedBy == StoppedBy::Nothing && !proven) chosen.stoppedBy = StoppedBy::Effort;
  chosen.lowerBound = SopCost{};
  chosen.threads = threads;
  chosen.plaLowerBound = proven ? chosen.plaTerms : lowerBound;
  progress.SetLowerBound(chosen.plaLowerBound);
  progress.Offer(PlaScore{chosen.plaTerms, 0}, 1, true);
  return chosen;
}

}  // namespace ormelo::detail
