// The anytime search: a constructive start, then swaps of two states' codes
// and moves of a state to a free code, kept when they cost no more. Each
// thread walks on its own from its own perturbation; a thread stuck for a
// while restarts from the best found by any of them, kicked a few moves.
#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <random>
#include <thread>

#include "optimum/search_internal.h"

namespace ormelo::detail {

// Greedy start. The reset state, or without one the state with the largest total affinity, takes
// code 0. Then the uncoded state with the strongest pull to those already coded is placed on the
// free code that scores best, until none is left. Ties go to the lower state number and the lower
// code, so the result is the same on every run. It needs at least one state and no more states
// than codes.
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
  // Adding the new state's affinity here keeps pull up to date, so choosing the next state takes
  // one pass instead of a fresh sum over all coded states.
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
    // Starts below any score, so the first free code is taken even when it scores 0.
    int64_t bestScore = INT64_MIN;
    for (uint32_t c = 0; c < codeCount; ++c) {
      if (used[c]) continue;
      int64_t score = 0;
      for (int32_t t = 0; t < states; ++t) {
        const uint32_t other = codes[static_cast<size_t>(t)];
        if (other == kNoCode) continue;
        const int distance = std::popcount(c ^ other);
        // Affinity counts once for each bit the two codes share. With 3 bits and a weight of 4,
        // codes 011 and 001 differ in one bit and add 8, while 110 and 001 differ in all three and
        // add 0.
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

// What the walkers have in common. The mutex guards best and codes, which must change together;
// the atomics are read without it in Done, which runs at every step.
struct Shared {
  std::atomic<bool> zero{false};
  // When the best last improved, and how long without one ends the search
  // (zero: never).
  std::atomic<Clock::rep> improved{0};
  Clock::duration patience{0};
  std::mutex mutex;
  Score best = kNoCost;
  std::vector<uint32_t> codes;
};

// One thread's search. Evaluator and random generator are its own, so only Shared needs locking.
// The reset state is left out of movable_, so no swap, move or kick can take its code away.
class Walker {
 public:
  Walker(const SearchContext& context, Shared& shared, uint64_t seed)
      : context_(context), shared_(shared), evaluator_(context), random_(seed) {
    const int32_t states = context.functions->States();
    for (int32_t s = 0; s < states; ++s)
      if (s != context.reset) movable_.push_back(s);
  }

  // Every move in turn, first improvement, until none improves.
  void Climb(std::vector<uint32_t>& codes, Score& score, Clock::time_point deadline) {
    bool improved = true;
    while (improved && !Done(deadline)) {
      improved = false;
      for (size_t a = 0; a < movable_.size() && !Done(deadline); ++a) {
        for (size_t b = a + 1; b < movable_.size(); ++b) {
          // The swap is made in place and undone if it doesn't pay, which saves copying the codes
          // for each trial.
          std::swap(codes[Index(a)], codes[Index(b)]);
          const Score s = evaluator_.ScoreOf(codes, score);
          if (s < score) {
            score = s;
            improved = true;
            Offer(codes, score);
          } else {
            std::swap(codes[Index(a)], codes[Index(b)]);
          }
        }
        // The list is made once per state and stays right after a move is kept: only this state
        // moves, so the later codes in it are still free. The code it gave up is not in the list
        // and waits for the next pass.
        for (uint32_t c : FreeCodes(codes)) {
          const uint32_t old = codes[Index(a)];
          codes[Index(a)] = c;
          const Score s = evaluator_.ScoreOf(codes, score);
          if (s < score) {
            score = s;
            improved = true;
            Offer(codes, score);
          } else {
            codes[Index(a)] = old;
          }
        }
      }
    }
  }

  void Walk(std::vector<uint32_t> codes, Clock::time_point deadline) {
    Score score = evaluator_.ScoreOf(codes, kNoCost);
    Offer(codes, score);
    // With nothing to move or swap there is no walk. The test also protects the loop that draws b
    // below, which would never end with a single movable state.
    if (movable_.empty() || (movable_.size() < 2 && FreeCodes(codes).empty())) return;
    int64_t stuck = 0;
    // Steps without a gain before a restart, growing with the number of possible swaps: 5 movable
    // states give 4 * 25 + 50 = 150.
    const int64_t patience = 4 * static_cast<int64_t>(movable_.size() * movable_.size()) + 50;
    while (!Done(deadline)) {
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
      // Changes of equal cost are kept too, so the walk can drift across a plateau, but they don't
      // reset stuck.
      if (s <= score) {
        if (s < score) stuck = 0;
        score = s;
        // Another thread may improve the best between this test and the call; Offer compares again
        // under its lock, so a better result is not overwritten.
        if (s < Best()) Offer(codes, score);
      } else if (move) {
        codes[Index(a)] = old;
      } else {
        std::swap(codes[Index(a)], codes[Index(b)]);
      }
      if (++stuck > patience) {
        stuck = 0;
        {
          std::lock_guard<std::mutex> lock(shared_.mutex);
          codes = shared_.codes;
        }
        // Two or three swaps for fewer than 12 movable states, more for larger machines: 20 give 2
        // to 6.
        const size_t kicks = 2 + Pick(std::max<size_t>(2, movable_.size() / 4));
        for (size_t k = 0; k < kicks; ++k) Kick(codes);
        // The kicked codes may cost more than before and are accepted as they are, so the old
        // score must not serve as a limit.
        score = evaluator_.ScoreOf(codes, kNoCost);
      }
    }
  }

  // Only a strictly lower cost replaces the best, so ties don't restart the patience clock.
  // Reporting under the lock keeps reports from different walkers from overlapping.
  void Offer(const std::vector<uint32_t>& codes, Score score) {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    if (score < shared_.best) {
      shared_.best = score;
      shared_.codes = codes;
      if (score == Score{}) shared_.zero.store(true);
      shared_.improved.store(Clock::now().time_since_epoch().count());
      context_.Report(score, SopCost{}, 0);
    }
  }

  // Swaps without scoring, so the caller must score the codes afresh. The set of codes in use
  // stays the same.
  void Kick(std::vector<uint32_t>& codes) {
    if (movable_.size() < 2) return;
    const size_t a = Pick(movable_.size());
    size_t b = a;
    while (b == a) b = Pick(movable_.size());
    std::swap(codes[Index(a)], codes[Index(b)]);
  }

 private:
  // Nothing costs less than nothing.
  bool Done(Clock::time_point deadline) const {
    // Relaxed loads are enough here: a value seen late costs a few extra steps, not a wrong
    // result.
    const Clock::time_point now = Clock::now();
    if (shared_.patience.count() > 0 &&
        now.time_since_epoch().count() - shared_.improved.load(std::memory_order_relaxed) >
            shared_.patience.count())
      return true;
    return context_.Stopped() || now >= deadline || shared_.zero.load(std::memory_order_relaxed);
  }
  size_t Index(size_t movable) const { return static_cast<size_t>(movable_[movable]); }
  // n must not be zero.
  size_t Pick(size_t n) { return static_cast<size_t>(random_() % n); }
  Score Best() {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    return shared_.best;
  }
  // Every state must already have a code. Code 0 is held back when there is a reset state.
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
  Shared& shared_;
  Evaluator evaluator_;
  std::mt19937_64 random_;
  std::vector<int32_t> movable_;
};

}  // namespace

LocalSearchOutcome LocalSearch(const SearchContext& context, const std::vector<uint32_t>& start,
                               Clock::time_point deadline, bool climbOnly, double patienceSeconds) {
  Shared shared;
  shared.patience =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(patienceSeconds));
  // The clock must start before any walker runs; left at zero, patience would seem used up at
  // once.
  shared.improved.store(Clock::now().time_since_epoch().count());
  shared.codes = start;
  // The climb runs in the calling thread first, so the workers below start from its result.
  if (climbOnly || context.functions->States() <= 16) {
    Walker first(context, shared, 1);
    std::vector<uint32_t> codes = start;
    Score score = Evaluator(context).ScoreOf(codes, kNoCost);
    first.Offer(codes, score);
    first.Climb(codes, score, deadline);
    first.Offer(codes, score);
  }
  if (!climbOnly) {
    std::vector<std::thread> workers;
    for (int32_t t = 0; t < context.threads; ++t)
      workers.emplace_back([&, t] {
        Walker walker(context, shared, 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(t + 2));
        std::vector<uint32_t> codes;
        {
          std::lock_guard<std::mutex> lock(shared.mutex);
          codes = shared.codes;
        }
        // Thread 0 starts from the best as it stands, thread 3 from three random swaps away, which
        // spreads the walks.
        for (int32_t k = 0; k < t; ++k) walker.Kick(codes);
        walker.Walk(codes, deadline);
      });
    // The workers hold references to shared and context, so all must end before this function
    // returns. After that, shared can be read without the lock.
    for (auto& w : workers) w.join();
  }
  return LocalSearchOutcome{shared.best, shared.codes};
}

}  // namespace ormelo::detail
