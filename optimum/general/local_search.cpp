// The anytime search: a constructive start, then swaps of two states' codes
// and moves of a state to a free code, kept when they cost no more. Rounds
// of walks from the best so far, each walk seeded by its number and kicked
// a few moves; a round's walks go to whichever thread is free, and the
// round's best is taken in walk order, so no outcome depends on timing.
// On a large machine a round takes a fixed slice of the effort, so the
// best of the walks is taken up again often.
#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "optimum/general/search_internal.h"

namespace ormelo::detail {

std::vector<uint32_t> ConstructiveEncoding(const MachineFunctions& functions, int32_t reset) {
  const int32_t states = functions.States();
  const int32_t bits = functions.Bits();
  const uint32_t codeCount = 1u << bits;
  const auto& affinity = functions.Affinity();
  std::vector<uint32_t> codes(static_cast<size_t>(states), kNoCode);
  std::vector<bool> used(codeCount, false);
  std::vector<uint64_t> pull(static_cast<size_t>(states), 0);  // affinity to coded states
  int32_t first = reset;
  if (first == kNoState) {
    uint64_t most = 0;
    first = 0;
    for (int32_t s = 0; s < states; ++s) {
      uint64_t total = 0;
      for (uint32_t w : affinity[static_cast<size_t>(s)]) total += w;
      if (total > most) {
        most = total;
        first = s;
      }
    }
  }
  auto place = [&](int32_t s, uint32_t c) {
    codes[static_cast<size_t>(s)] = c;
    used[c] = true;
    for (int32_t t = 0; t < states; ++t)
      pull[static_cast<size_t>(t)] += affinity[static_cast<size_t>(t)][static_cast<size_t>(s)];
  };
  place(first, 0);
  for (int32_t placed = 1; placed < states; ++placed) {
    int32_t s = kNoState;
    for (int32_t t = 0; t < states; ++t)
      if (codes[static_cast<size_t>(t)] == kNoCode &&
          (s == kNoState || pull[static_cast<size_t>(t)] > pull[static_cast<size_t>(s)]))
        s = t;
    // The free code nearest, weighted, to the coded states it meets.
    uint32_t best = 0;
    int64_t bestScore = INT64_MIN;
    for (uint32_t c = 0; c < codeCount; ++c) {
      if (used[c]) continue;
      int64_t score = 0;
      for (int32_t t = 0; t < states; ++t) {
        const uint32_t other = codes[static_cast<size_t>(t)];
        if (other == kNoCode) continue;
        const int distance = std::popcount(c ^ other);
        score += static_cast<int64_t>(affinity[static_cast<size_t>(s)][static_cast<size_t>(t)]) *
                 (bits - distance);
      }
      if (score > bestScore) {
        bestScore = score;
        best = c;
      }
    }
    place(s, best);
  }
  return codes;
}

namespace {

// Walks a round: fixed, so that the rounds do not depend on the threads.
constexpr int32_t kWalks = 8;
// Rounds in a row without a better encoding that end the search.
constexpr int32_t kPatientRounds = 12;
// The most of the effort one round may take on machines of more states
// than kSlicedFrom.
constexpr int64_t kSlices = 32;
constexpr int32_t kSlicedFrom = 30;

// What one walk found, and the work it took.
struct WalkOutcome {
  Score best = kNoCost;
  std::vector<uint32_t> codes;
  int64_t work = 0;
  bool settled = false;  // ended by its own steps, not by its share of the work
  // Where it ended: it never takes a costlier move, so as good as best.
  std::vector<uint32_t> end;
};

class Walker {
 public:
  Walker(const SearchContext& context, Evaluator& evaluator, uint64_t seed)
      : context_(context), evaluator_(evaluator), random_(seed) {
    const int32_t states = context.functions->States();
    for (int32_t s = 0; s < states; ++s)
      if (s != context.reset) movable_.push_back(s);
  }

  // Every move in turn, first improvement, until none improves or the
  // work reaches most.
  void Climb(std::vector<uint32_t>& codes, Score& score, int64_t most) {
    const int64_t begin = evaluator_.Work();
    const auto done = [&] { return evaluator_.Work() - begin >= most || context_.Stopped(); };
    bool improved = true;
    while (improved && !done() && score != Score{}) {
      improved = false;
      for (size_t a = 0; a < movable_.size() && !done(); ++a) {
        for (size_t b = a + 1; b < movable_.size(); ++b) {
          std::swap(codes[Index(a)], codes[Index(b)]);
          const Score s = evaluator_.ScoreOf(codes, score);
          if (s < score) {
            score = s;
            improved = true;
          } else {
            std::swap(codes[Index(a)], codes[Index(b)]);
          }
        }
        for (uint32_t c : FreeCodes(codes)) {
          const uint32_t old = codes[Index(a)];
          codes[Index(a)] = c;
          const Score s = evaluator_.ScoreOf(codes, score);
          if (s < score) {
            score = s;
            improved = true;
          } else {
            codes[Index(a)] = old;
          }
        }
      }
    }
  }

  // Random swaps and moves from codes, kept when they cost no more, for a
  // number of steps fixed by the machine's size or until the work reaches
  // most. A move that costs more is undone.
  WalkOutcome Walk(std::vector<uint32_t> codes, int32_t kicks, int64_t most) {
    const int64_t begin = evaluator_.Work();
    for (int32_t k = 0; k < kicks; ++k) Kick(codes);
    Score score = evaluator_.ScoreOf(codes, kNoCost);
    WalkOutcome out{score, codes, 0, false, {}};
    const int64_t steps = 4 * static_cast<int64_t>(movable_.size() * movable_.size()) + 50;
    const bool moves = !movable_.empty() && (movable_.size() >= 2 || !FreeCodes(codes).empty());
    for (int64_t step = 0; moves && step < steps; ++step) {
      if (evaluator_.Work() - begin >= most || context_.Stopped() || score == Score{}) break;
      const size_t a = Pick(movable_.size());
      const std::vector<uint32_t> free = FreeCodes(codes);
      const bool move = !free.empty() && (movable_.size() < 2 || random_() % 2 == 0);
      const uint32_t old = codes[Index(a)];
      size_t b = a;
      if (move) {
        codes[Index(a)] = free[Pick(free.size())];
      } else {
        while (b == a) b = Pick(movable_.size());
        std::swap(codes[Index(a)], codes[Index(b)]);
      }
      const Score s = evaluator_.ScoreOf(codes, score);
      if (s <= score) {
        score = s;
        if (s < out.best) {
          out.best = s;
          out.codes = codes;
        }
      } else if (move) {
        codes[Index(a)] = old;
      } else {
        std::swap(codes[Index(a)], codes[Index(b)]);
      }
    }
    out.work = evaluator_.Work() - begin;
    out.end = std::move(codes);
    out.settled = out.work < most && !context_.Stopped();
    return out;
  }

  void Kick(std::vector<uint32_t>& codes) {
    if (movable_.size() < 2) return;
    const size_t a = Pick(movable_.size());
    size_t b = a;
    while (b == a) b = Pick(movable_.size());
    std::swap(codes[Index(a)], codes[Index(b)]);
  }

  size_t Movable() const { return movable_.size(); }
  size_t Pick(size_t n) { return static_cast<size_t>(random_() % n); }

 private:
  size_t Index(size_t movable) const { return static_cast<size_t>(movable_[movable]); }
  std::vector<uint32_t> FreeCodes(const std::vector<uint32_t>& codes) const {
    const uint32_t count = 1u << context_.functions->Bits();
    std::vector<bool> used(count, false);
    for (uint32_t c : codes) used[c] = true;
    std::vector<uint32_t> free;
    for (uint32_t c = 0; c < count; ++c)
      if (!used[c] && !(c == 0 && context_.reset != kNoState)) free.push_back(c);
    return free;
  }

  const SearchContext& context_;
  Evaluator& evaluator_;
  std::mt19937_64 random_;
  std::vector<int32_t> movable_;
};

// One round of kWalks walks from `from`, each within `most` steps, on as
// many threads as there are evaluators; the outcomes in walk order.
std::vector<WalkOutcome> WalkRound(const SearchContext& context,
                                   const std::vector<std::unique_ptr<Evaluator>>& evaluators,
                                   uint64_t round, int32_t quiet, bool settled,
                                   const std::vector<uint32_t>& from, int64_t most) {
  std::vector<WalkOutcome> walks(kWalks);
  std::atomic<int32_t> next{0};
  auto work = [&](int32_t t) {
    for (int32_t w = next.fetch_add(1); w < kWalks; w = next.fetch_add(1)) {
      Walker walker(context, *evaluators[static_cast<size_t>(t)],
                    0x9E3779B97F4A7C15ull * (round * kWalks + static_cast<uint64_t>(w) + 2));
      // The first walk of a round starts from the best as it is. The others
      // start a few swaps away, more in later rounds, once the walks before
      // settled; a walk cut short by its share was still descending, and
      // there a kick only undoes what the next cannot redo within its own.
      const size_t spread = std::max<size_t>(2, walker.Movable() / 4);
      const auto kicks = w == 0 || !settled
                             ? 0
                             : static_cast<int32_t>(1 + walker.Pick(spread) + (quiet > 4 ? 2 : 0));
      walks[static_cast<size_t>(w)] = walker.Walk(from, kicks, most);
    }
  };
  std::vector<std::thread> workers;
  const auto threads = static_cast<int32_t>(evaluators.size());
  for (int32_t t = 1; t < threads; ++t) workers.emplace_back(work, t);
  work(0);
  for (auto& w : workers) w.join();
  return walks;
}

}  // namespace

LocalSearchOutcome LocalSearch(const SearchContext& context, const std::vector<uint32_t>& start,
                               int64_t effort, bool climbOnly) {
  // One evaluator a thread, kept across rounds for its memo.
  const int32_t threads = std::max(1, std::min(context.threads, kWalks));
  std::vector<std::unique_ptr<Evaluator>> evaluators;
  for (int32_t t = 0; t < threads; ++t) evaluators.push_back(std::make_unique<Evaluator>(context));
  LocalSearchOutcome out;
  out.codes = start;
  Evaluator& main = *evaluators[0];
  out.best = main.ScoreOf(start, kNoCost);
  if (context.functions->States() <= 16 || climbOnly) {
    Walker first(context, main, 1);
    first.Climb(out.codes, out.best, effort);
    context.Report(out.best, std::min(out.best, context.knownBound), 0);
  }
  out.work = main.Work();
  if (climbOnly) {
    out.spent = out.work >= effort;
    return out;
  }
  // A walk over many states cannot try its moves within its share: there
  // rounds take a slice of the effort each, so that the best of the walks
  // is taken up again often, and walks cut short go on from where the best
  // of them ended, as good as its best and further along its plateau.
  const bool sliced = context.functions->States() > kSlicedFrom;
  int32_t quiet = 0;
  bool settled = true;
  for (uint64_t round = 0; quiet < kPatientRounds && out.best != Score{}; ++round) {
    const int64_t left = effort - out.work;
    if (left <= 0) {
      out.spent = true;
      break;
    }
    if (context.Stopped()) break;
    // Each walk's share of what is left, so a round never runs far past it.
    const int64_t most =
        std::max<int64_t>(1, (sliced ? std::min(left, effort / kSlices) : left) / kWalks);
    const std::vector<WalkOutcome> walks =
        WalkRound(context, evaluators, round, quiet, settled, out.codes, most);
    // Only rounds of settled walks wear out the patience.
    settled = !sliced || walks.front().settled;
    if (settled) ++quiet;
    std::vector<uint32_t> next = sliced ? walks.front().end : out.codes;
    for (const WalkOutcome& w : walks) {
      out.work += w.work;
      if (w.best < out.best) {
        out.best = w.best;
        next = sliced ? w.end : w.codes;
        quiet = 0;
      }
    }
    out.codes = std::move(next);
    context.Report(out.best, std::min(out.best, context.knownBound), 0);
  }
  // The walks end anywhere near a local optimum; a last descent settles it
  // where that is cheap.
  if (context.functions->States() <= 64 && out.work < effort && !context.Stopped()) {
    Walker last(context, main, 2);
    const int64_t before = main.Work();
    last.Climb(out.codes, out.best, effort - out.work);
    out.work += main.Work() - before;
  }
  out.spent = out.spent || out.work >= effort;
  return out;
}

}  // namespace ormelo::detail
